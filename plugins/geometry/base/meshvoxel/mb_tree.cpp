// MBTree: space-time build with moving node frames, the duplication limit and
// depth-seeded jitter, parallel hand-off, and the moving-triangle traversal.
#include "plugins/geometry/base/meshvoxel/mb_tree.h"

#include <cmath>
#include <cstring>

#include "plugins/geometry/base/meshvoxel/mesh_voxel.h"
#include "plugins/geometry/base/meshvoxel/tree_ray.h"
#include "utils/threads/processors.h"

namespace LUtils {

namespace {

// Builds a tree over triangles that move linearly through a frame, split along x, y, z and time,
// and finds a ray's nearest hit in it. addFace collects faces of the voxel given to setVoxel,
// build turns each into a moving box, and buildNode splits these records recursively, every node
// working in a frame that moves with its records' mean velocity. Large right halves may go to
// other build threads, which share the node and leaf stores. intersect walks the finished tree at
// the ray's time, reading positions from the voxel's arrays, which must therefore outlive the
// build.
const float kZero[3] = {0, 0, 0};

// Intersection of a part's box with the record's box, both moving alike.
void clipTo(VelocityBox &b, const VelocityBox &with) {
  // Boxes that do not overlap end with a lower limit above the upper one; classify in buildNode
  // reads that on the split axis as no part on that side.
  for (int k = 0; k < 3; k++) {
    if (with.pmin[k] > b.pmin[k]) b.pmin[k] = with.pmin[k];
    if (with.pmax[k] < b.pmax[k]) b.pmax[k] = with.pmax[k];
  }
  if (with.tmin > b.tmin) b.tmin = with.tmin;
  if (with.tmax < b.tmax) b.tmax = with.tmax;
}

// The part of a segment (X0 at ta, X1 at tb) on each side of the plane, the
// sides decided by the node-frame coordinates c0, c1 (or the times).
void clipSegment(const float X0[3], float ta, const float X1[3], float tb, float c0, float c1, float s,
                 VelocityBox *lower, VelocityBox *upper) {
  if (s >= c0) lower->addPoint(X0, ta);
  if (s >= c1) lower->addPoint(X1, tb);
  if (s <= c0) upper->addPoint(X0, ta);
  if (s <= c1) upper->addPoint(X1, tb);
  // Strict comparisons keep c1 - c0 from being zero; an end point on the plane has already gone to
  // both sides. With c0 = 1, c1 = 5 and s = 2, h is 0.25, and the point a quarter of the way along
  // joins both parts.
  if ((c0 < s && s < c1) || (c1 < s && s < c0)) {
    float h = (s - c0) / (c1 - c0);
    h = h < 0 ? 0 : (h > 1 ? 1 : h);
    float X[3];
    for (int k = 0; k < 3; k++) X[k] = X0[k] + h * (X1[k] - X0[k]);
    float t = ta + h * (tb - ta);
    lower->addPoint(X, t);
    upper->addPoint(X, t);
  }
}

// Extent products: the sum of the products of three of the four extents
// L, a, b, c.
inline float measure(float L, float a, float b, float c) { return ((c + L) * b + c * L) * a + L * (b * c); }

} // namespace

void MBBuildThread::runJob() {
  // The claimer has already filled this thread's pool with the subtree's records, so the pool is
  // both the list to split and the place where right parts are parked.
  if (tree) tree->buildNode(out, region, &pool, pool.count(), level, progress, &pool, depth);
}

MBTree::~MBTree() {
  faces.clear();
  nodes.clear();
  nodeFaces.clear();
  for (auto &t : threads) t->releasePool();
}

// Puts the build settings back to their defaults, so other values must be set after this call. A
// minNodeSize of 0 turns the size test in buildNode off. The voxel is kept by pointer.
void MBTree::setVoxel(const MeshVoxel *v) {
  leafFactor = 2.0f;
  minNodeSize = 0.0f;
  root = nullptr;
  maxDepth = 60;
  voxel = v;
  threaded = 1;
}

void MBTree::position(int vertex, float t, float out[3]) const {
  const float *p = voxel->vertexData + 3 * int64_t(vertex);
  const float *m = voxel->velocityData + 3 * int64_t(vertex);
  // The displacement is taken as the rounded end position less the start, not as m itself. Boxes
  // and ray tests both come through here, so a face is tested where it was boxed.
  for (int k = 0; k < 3; k++) out[k] = p[k] + t * ((p[k] + m[k]) - p[k]);
}

MeshFace_mb *MBTree::addFace(int faceIndex) {
  if (!voxel || faceIndex < 0 || uint32_t(faceIndex) >= voxel->numFaces) return nullptr;
  const int32_t *f = voxel->faceData + 3 * int64_t(faceIndex);
  // position() reads both arrays without a check, so each vertex needs a velocity as well as a
  // point.
  for (int j = 0; j < 3; j++)
    if (f[j] < 0 || uint32_t(f[j]) >= voxel->numVertices || uint32_t(f[j]) >= voxel->numVelocities) return nullptr;
  const float *V[3], *M[3];
  for (int j = 0; j < 3; j++) {
    V[j] = voxel->vertexData + 3 * int64_t(f[j]);
    M[j] = voxel->velocityData + 3 * int64_t(f[j]);
  }
  float len[2];
  // Takes twice the triangle's area at the frame's start and at its end. A face is dropped as
  // degenerate only when both are tiny, so one that opens or collapses during the frame stays.
  for (int end = 0; end < 2; end++) {
    float e1[3], e2[3];
    for (int k = 0; k < 3; k++) {
      e1[k] = V[1][k] - V[0][k];
      e2[k] = V[2][k] - V[0][k];
      if (end) {
        e1[k] += M[1][k] - M[0][k];
        e2[k] += M[2][k] - M[0][k];
      }
    }
    float cx = e1[1] * e2[2] - e1[2] * e2[1];
    float cy = e1[2] * e2[0] - e1[0] * e2[2];
    float cz = e1[0] * e2[1] - e1[1] * e2[0];
    len[end] = std::sqrt(cx * cx + cy * cy + cz * cz);
  }
  if (!std::isfinite(len[0]) || !std::isfinite(len[1])) return nullptr;
  if (len[0] < 1e-12f && len[1] < 1e-12f) return nullptr;
  MeshFace_mb *face = faces.newElement();
  face->face = faceIndex;
  return face;
}

// The box moves with the mean displacement of the three vertices, so displacements of 1, 2 and 3
// along x give it velocity 2. Vertices move in straight lines, so their positions at the two end
// times bound them in between.
VelocityBox MBTree::faceBox(const MeshFace_mb *face, float t0, float t1) const {
  const int32_t *f = voxel->faceData + 3 * int64_t(face->face);
  float v[3] = {0, 0, 0};
  for (int j = 0; j < 3; j++) {
    const float *p = voxel->vertexData + 3 * int64_t(f[j]);
    const float *m = voxel->velocityData + 3 * int64_t(f[j]);
    for (int k = 0; k < 3; k++) v[k] += (p[k] + m[k]) - p[k];
  }
  for (int k = 0; k < 3; k++) v[k] /= 3.0f;
  VelocityBox b;
  b.reset(v);
  float ta = t0 > 0 ? t0 : 0, tb = t1 < 1 ? t1 : 1;
  for (int j = 0; j < 3; j++) {
    float x[3];
    position(f[j], ta, x);
    b.addPoint(x, ta);
    position(f[j], tb, x);
    b.addPoint(x, tb);
  }
  b.tmin = ta;
  b.tmax = tb;
  return b;
}

// Splits the face's sweep from t0 to t1 by its nine edges: three triangle edges at each end time
// and three vertex paths. On entry lower must carry the record's velocity, which both parts keep.
void MBTree::clipFace(const MeshFace_mb *face, int axis, float s, const float v[3], float t0, float t1,
                      VelocityBox *lower, VelocityBox *upper) const {
  const int32_t *f = voxel->faceData + 3 * int64_t(face->face);
  float P[3][2][3], Q[3][2][3];
  const float times[2] = {t0, t1};
  for (int j = 0; j < 3; j++)
    for (int e = 0; e < 2; e++) {
      position(f[j], times[e], P[j][e]);
      for (int k = 0; k < 3; k++) Q[j][e][k] = P[j][e][k] - v[k] * times[e];
    }
  float recordVelocity[3];
  // Copied out first because reset() rewrites the box that the velocity is read from.
  std::memcpy(recordVelocity, lower->velocity, sizeof recordVelocity);
  lower->reset(recordVelocity);
  upper->reset(recordVelocity);
  // Axis 3 is time, where the plane cuts by the end times and not by a coordinate.
  auto coord = [&](int j, int e) { return axis < 3 ? Q[j][e][axis] : times[e]; };
  for (int j = 0; j < 3; j++) {
    int jn = (j + 1) % 3;
    clipSegment(P[j][0], t0, P[jn][0], t0, coord(j, 0), coord(jn, 0), s, lower, upper);
    clipSegment(P[j][1], t1, P[jn][1], t1, coord(j, 1), coord(jn, 1), s, lower, upper);
    clipSegment(P[j][0], t0, P[j][1], t1, coord(j, 0), coord(j, 1), s, lower, upper);
  }
}

// The numbers depend on the depth alone, so nodes of equal depth get the same four whichever
// thread builds them.
void MBTree::jitter(int depth, float r[4]) {
  uint64_t s = uint64_t(int64_t(depth));
  for (int draw = 0; draw < 5; draw++) {
    s = s * 0x5DEECE66DULL + 11;
    double d = std::sin(double(int64_t(s) >> 16));
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    s = (s + (bits >> 32)) & ((uint64_t(1) << 48) - 1);
    // The first draw only stirs the seed. Later ones keep 30 bits and divide by 2^30, giving
    // values from 0 to 1.
    if (draw) r[draw - 1] = float(double((s >> 18) & 0x3FFFFFFF) * (1.0 / 1073741824.0));
  }
}

void MBTree::makeLeaf(MBTreeNode *node, const float v[3], Sequence<MovingFaceBuildRecord> *list, int count) {
  MeshFace_mb **entries = nodeFaces.newElements(count);
  auto cursor = list->cursor();
  int filled = 0;
  for (; filled < count; filled++) {
    MovingFaceBuildRecord *r = cursor.next();
    if (!r) break;
    entries[filled] = r->face;
  }
  std::memcpy(node->velocity, v, sizeof node->velocity);
  node->flags = MBTreeNode::kLeaf;
  // The count is what the list really supplied, so intersect never reads an entry that was not
  // filled.
  node->count = filled;
  node->faces = entries;
}

void MBTree::buildNode(MBTreeNode **out, const VelocityBox &region, Sequence<MovingFaceBuildRecord> *list, int n,
                       int level, ProgressCallback *progress, Sequence<MovingFaceBuildRecord> *pool, int depth) {
  // An empty side becomes a null child, which intersect walks as an empty leaf.
  if (n <= 0 || (progress && progress->GetAbort())) {
    *out = nullptr;
    return;
  }
  atomicMax(depthReached, depth);

  double sum[3] = {0, 0, 0};
  {
    auto cursor = list->cursor();
    int read = 0;
    for (; read < n; read++) {
      const MovingFaceBuildRecord *r = cursor.next();
      if (!r) break;
      for (int k = 0; k < 3; k++) sum[k] += r->box.velocity[k];
    }
    // From here on n is the number of records really present, so the later passes can use the
    // cursor without testing for its end.
    n = read;
    if (!n) {
      *out = nullptr;
      return;
    }
  }
  float v[3];
  for (int k = 0; k < 3; k++) v[k] = float(sum[k]) / float(n);

  VelocityBox u;
  u.reset(v);
  {
    auto cursor = list->cursor();
    for (int i = 0; i < n; i++) VelocityBox::merge(u, VelocityBox::convert(cursor.next()->box, v));
  }
  float extentU[4];
  // Measured before the clip to the region below; the split search skips axes on which the records
  // have almost no extent.
  for (int k = 0; k < 4; k++) extentU[k] = u.hi(k) - u.lo(k);
  VelocityBox r = VelocityBox::convert(region, v);
  for (int k = 0; k < 4; k++) {
    if (r.lo(k) > u.lo(k)) u.setLo(k, r.lo(k));
    if (r.hi(k) < u.hi(k)) u.setHi(k, r.hi(k));
  }

  float diag2 = 0;
  for (int k = 0; k < 3; k++) diag2 += (r.pmax[k] - r.pmin[k]) * (r.pmax[k] - r.pmin[k]);
  // With leafFactor 2 and maxDepth 60 the limit is 3 at level 1 and 21 at level 10, so a node of
  // 20 records is split at level 1 but becomes a leaf at level 10. Depth grows with every split
  // and bounds the recursion even where level stands still. The size test compares squares to save
  // a root.
  if (maxDepth < depth || leafSizeLimit(level, leafFactor, maxDepth) > n || minNodeSize * minNodeSize > diag2) {
    MBTreeNode *leaf = nodes.newElement();
    *out = leaf;
    makeLeaf(leaf, v, list, n);
    return;
  }

  float jit[4], c[4];
  jitter(depth, jit);
  for (int k = 0; k < 4; k++) {
    // Moves the plane off the exact middle by at most 0.00005 of the extent: a jitter of 0.75
    // gives p = 0.500025.
    float p = (jit[k] - 0.5f) * 1e-4f + 0.5f;
    c[k] = u.lo(k) * (1 - p) + u.hi(k) * p;
  }
  int left[4] = {0, 0, 0, 0}, right[4] = {0, 0, 0, 0};
  {
    auto cursor = list->cursor();
    for (int i = 0; i < n; i++) {
      VelocityBox b = VelocityBox::convert(cursor.next()->box, v);
      for (int k = 0; k < 4; k++) {
        // A record that touches or crosses the plane counts on both sides, so the excess of left +
        // right over n tells how many would be duplicated.
        if (c[k] >= b.lo(k)) left[k]++;
        if (b.hi(k) >= c[k]) right[k]++;
      }
    }
  }

  float E[4];
  for (int k = 0; k < 4; k++) E[k] = r.hi(k) - r.lo(k);
  // A cost that is NaN or above this bound is never chosen; if no axis qualifies, axis stays -1
  // and the node becomes a leaf.
  double best = 1e36f;
  int axis = -1;
  float splitAt = 0;
  int newLevel = level;
  for (int k = 0; k < 4; k++) {
    if (extentU[k] < 1e-6f) continue;
    float a = E[(k + 1) % 4], b = E[(k + 2) % 4], cc = E[(k + 3) % 4];
    // Cutting off an empty slab charges only the occupied rest. With unit extents, 10 records and
    // an empty slab of 0.4, the cost is 2.8 * 10 = 28; a middle plane with 6 records on each side
    // costs 30, so the cut wins.
    if (u.lo(k) > r.lo(k)) {
      float cost = measure(r.hi(k) - u.lo(k), a, b, cc) * float(n);
      if (double(cost) < best) best = cost, axis = k, splitAt = u.lo(k), newLevel = level;
    }
    if (r.hi(k) > u.hi(k)) {
      float cost = measure(u.hi(k) - r.lo(k), a, b, cc) * float(n);
      if (double(cost) < best) best = cost, axis = k, splitAt = u.hi(k), newLevel = level;
    }
    float cost =
        float(left[k]) * measure(c[k] - r.lo(k), a, b, cc) + float(right[k]) * measure(r.hi(k) - c[k], a, b, cc);
    // Only a split through the records raises the level, so cutting off empty space does not make
    // the leaf limit grow. On equal cost this split wins over a cut.
    if (double(cost) <= best) best = cost, axis = k, splitAt = c[k], newLevel = level + 1;
  }

  MBTreeNode *node = nodes.newElement();
  std::memcpy(node->velocity, v, sizeof node->velocity);
  *out = node;
  // The allowed duplication shrinks with the level, from about 2.31 n at level 1 of 60 through
  // 1.67 n at level 30 to n at level 60, where no split passes any more. The node already stands
  // in the tree, so it is turned into a leaf in place.
  if (axis < 0 ||
      float(left[axis] + right[axis]) >= float(n) * ((7.0f - 4.0f * float(level) / float(maxDepth)) / 3.0f)) {
    makeLeaf(node, v, list, n);
    return;
  }

  node->flags = uint32_t(axis);
  node->split = splitAt;
  VelocityBox lowerRegion = r, upperRegion = r;
  lowerRegion.setHi(axis, splitAt);
  upperRegion.setLo(axis, splitAt);

  MBBuildThread *helper = nullptr;
  // The running count is only a quick filter; claimIdle may still find no free thread, and the
  // right records then go to this job's own pool.
  if (handOff && n > 1500 && threadCount > jobs.running() && threadCount > 0) helper = claimIdle(threads);
  float t0 = r.tmin > 0 ? r.tmin : 0, t1 = r.tmax < 1 ? r.tmax : 1;
  auto classify = [&](const MovingFaceBuildRecord &rec, MovingFaceBuildRecord *lower, MovingFaceBuildRecord *upper) {
    VelocityBox b = VelocityBox::convert(rec.box, v);
    // A record that only touches the plane goes whole to one side. Such a face is still found,
    // because intersect visits both children when the crossing lies on an end of its segment.
    if (splitAt >= b.hi(axis)) return *lower = rec, int(kPartLeft);
    if (b.lo(axis) >= splitAt) return *upper = rec, int(kPartRight);
    // Straddling: both parts move with the record's own velocity.
    *lower = *upper = rec;
    clipFace(rec.face, axis, splitAt, v, t0, t1, &lower->box, &upper->box);
    // clipFace starts again from the whole face between t0 and t1, so this brings back the cuts
    // made by the splits above. Both boxes share one velocity, so their limits compare directly.
    clipTo(lower->box, rec.box);
    clipTo(upper->box, rec.box);
    int sides = kPartClipped;
    if (upper->box.lo(axis) <= upper->box.hi(axis)) sides |= kPartRight;
    if (lower->box.lo(axis) <= lower->box.hi(axis)) sides |= kPartLeft;
    return sides;
  };
  int leftCount = 0, rightCount = 0;
  if (!partitionFor(helper, list, n, pool, progress, classify, &leftCount, &rightCount)) {
    *out = nullptr;
    return;
  }

  if (helper) {
    // All fields must be set before start(), after which they belong to the job. The right half is
    // started first so that it runs while this thread builds the left one.
    helper->out = &node->right;
    helper->region = upperRegion;
    helper->level = newLevel;
    helper->depth = depth + 1;
    // A job that never starts never reaches finish(), so the flag has to be given back here.
    if (rightCount > 0) helper->start();
    else helper->unclaim();
    buildNode(&node->left, lowerRegion, list, leftCount, newLevel, progress, pool, depth + 1);
    return;
  }
  // The left subtree takes its own parked records off the pool again, so afterwards this node's
  // right records are the last ones there. If 100 records split into 60 left and 55 right with
  // list and pool the same, the right ones wait behind the first 100 and then overwrite the front.
  buildNode(&node->left, lowerRegion, list, leftCount, newLevel, progress, pool, depth + 1);
  if (progress && progress->GetAbort()) {
    *out = nullptr;
    return;
  }
  restoreRight(list, pool, rightCount);
  buildNode(&node->right, upperRegion, list, rightCount, newLevel, progress, pool, depth + 1);
}

void MBTree::build(ProgressCallback *progress, ThreadManager *threadManager) {
  nodes.clear();
  nodeFaces.clear();
  depthReached = 0;
  root = nullptr;
  rootBox.reset(kZero);
  // Each inner node on a path pushes at most one entry in intersect, so this cap keeps the walk
  // within its stack of 128.
  if (maxDepth > 120) maxDepth = 120;
  int n = faces.count();
  if (n < 1) return;
  if (progress) {
    progress->SetProgress(0);
    progress->SetTotal(n);
  }

  int wanted = threaded ? (threadLimit > 0 ? threadLimit : getNumProcessors()) : 1;
  if (progress) progress->DumpMsg(0, 30000, "Creating and initializing %i thread(s).\n", wanted);
  jobs.begin(threadManager);
  if (threads.empty()) {
    threadCount = wanted;
    for (int i = 0; i < threadCount; i++) {
      threads.push_back(std::make_unique<MBBuildThread>());
      threads.back()->prepare(&jobs, progress);
      threads.back()->tree = this;
    }
  }
  reportBuildRecords(progress, n, sizeof(MovingFaceBuildRecord));
  MBBuildThread *first = threads[0].get();
  // Marks the first thread as busy, so that no node hands a subtree to the pool being filled here.
  first->claim();
  try {
    if (progress) progress->DumpMsg(0, 30000, "Initializing face build data.\n");
    faces.rewind();
    while (MeshFace_mb *face = faces.next()) {
      MovingFaceBuildRecord *rec = first->pool.append();
      rec->face = face;
      rec->box = faceBox(face, 0, 1);
      // The root box stands still and covers the full sweep of the faces, so a ray can be clipped
      // against it whatever its time.
      VelocityBox::merge(rootBox, VelocityBox::convert(rec->box, kZero));
    }
  } catch (...) {
    first->unclaim();
    throw;
  }
  // Gives even a flat mesh some thickness: a limit of 1 moves out by 2^-12, a limit of 0 by 2^-13.
  widenRootBox(rootBox);

  if (!threadManager) {
    // No workers to run on: build on the calling thread, without hand-off.
    try {
      buildNode(&root, rootBox, &first->pool, first->pool.count(), 1, progress, &first->pool, 1);
    } catch (...) {
      first->unclaim();
      throw;
    }
    first->unclaim();
  } else {
    first->region = rootBox;
    first->out = &root;
    first->level = 1;
    first->depth = 1;
    // Returns only when every job handed on has ended, so the statistics below read the stores
    // without a lock.
    runFirstBuildJob(jobs, first, handOff, progress, nodeFaces, [] {});
  }

  if (progress) {
    progress->DumpMsg(0, 20000, "MBTree statistics:\n");
    progress->IncMsgIndent();
    progress->DumpMsg(0, 20000, "Number of node faces: %i\n", nodeFaces.count());
    progress->DumpMsg(0, 20000, "Number of tree nodes: %i\n", nodes.count());
    progress->DumpMsg(0, 20000, "Max tree depth: %i\n", depthReached.load());
    progress->DecMsgIndent();
  }
}

// Counts what the finished tree keeps; the build threads' record pools are not included.
uint64_t MBTree::memoryUsage() { return faces.memoryUsage() + nodes.memoryUsage() + nodeFaces.memoryUsage(); }

int MBTree::intersect(RayHit &ray, int primitiveId, float frameStart, float frameEnd) const {
  // Maps the ray's time to the 0 to 1 range of the build: time 11 in a frame from 10 to 12 gives
  // 0.5.
  float tau = (ray.time - frameStart) / (frameEnd - frameStart);
  TreeRay r;
  if (!root || !r.begin(ray, rootBox.pmin, rootBox.pmax)) return 0;
  TreeStackEntry<MBTreeNode> stack[128];
  int top = 0;
  const MBTreeNode *node = root;
  const MeshFace_mb *hitFace = nullptr;
  float hitU = 0, hitV = 0;
  double tnear = r.tnear, tfar = r.tfar;
  // A time outside the frame walks the tree but hits nothing.
  bool timeInside = !((tau - 1) * tau > 0);
  for (;;) {
    // A side of a split without faces is a null child here (the static tree
    // has both children of every inner node), walked as an empty leaf.
    if (node && !(node->flags & MBTreeNode::kLeaf)) {
      // Time splits, which the static tree does not have, pick one side by
      // the ray's time and push nothing.
      if (node->flags == MBTreeNode::kTimeSplit) {
        node = tau > node->split ? node->right : node->left;
        continue;
      }
      int a = int(node->flags);
      // The ray's origin in the node's moving frame (the static tree's split
      // planes stand still).
      float o = r.org[a] - tau * node->velocity[a];
      // The shift of the origin is enough, since the ray sees the node at one instant and its
      // direction stays the same.
      double ts = (double(node->split) - o) * r.inv[a];
      const MBTreeNode *nearChild = r.sign[a] ? node->right : node->left;
      const MBTreeNode *farChild = r.sign[a] ? node->left : node->right;
      // The plane cuts the segment. With tnear 1, tfar 5 and ts 3, the near child gets 1 to 3 and
      // the far one waits with 3 to 5.
      if ((ts - tnear) * (ts - tfar) <= 0) {
        if (farChild) stack[top++] = {farChild, ts, tfar};
        tfar = ts;
        node = nearChild;
      } else {
        // The whole segment lies on one side. A ray going up the axis that crossed before tnear is
        // already past the plane and goes right; a descending one goes left.
        node = (r.sign[a] ^ (ts < tnear ? 1 : 0)) ? node->right : node->left;
      }
      continue;
    }
    if (node && timeInside) {
      double lo, hi;
      r.leafSegment(ray, tnear, tfar, lo, hi);
      // From the first entry to the last: of equally near faces the first one
      // wins (the static tree walks its lists from the end).
      for (int i = 0; i < node->count; i++) {
        const MeshFace_mb *f = node->faces[i];
        if (makeFaceTag(primitiveId, f->face) == ray.skipTag) continue;
        const int32_t *idx = voxel->faceData + 3 * int64_t(f->face);
        float P[3][3];
        for (int j = 0; j < 3; j++) position(idx[j], tau, P[j]);
        TrianglePlane plane(P[0], P[1], P[2], r);
        // Crossings exactly at the segment's ends count (the static tree's
        // test is strict): a moving face may cross a leaf's boundary at the
        // ray's time; a plane parallel to the ray is no hit.
        if (plane.nd == 0 || (plane.nv - hi * plane.nd) * (plane.nv - lo * plane.nd) > 0) continue;
        float u, w;
        if (!plane.weights(r, &u, &w)) continue;
        // Lowering hi makes later faces of this leaf compete with this hit, and lowering best
        // shortens the segments still on the stack.
        r.best = hi = plane.nv * (1.0 / plane.nd);
        hitFace = f;
        hitU = u;
        hitV = w;
      }
    }
    if (top == 0) break;
    --top;
    node = stack[top].node;
    tnear = stack[top].tnear;
    // Clipped to the nearest hit so far, so that the splits below see the
    // shorter segment (the static tree leaves it to its leaves).
    tfar = stack[top].tfar < r.best ? stack[top].tfar : r.best;
    // Entries deeper in the stack start no nearer than this one, so none of them can hold a closer
    // hit.
    if (tnear > r.best) break;
  }
  if (!hitFace) return 0;
  writeTreeHit(ray, r.best, hitU, hitV, hitFace->face, primitiveId);
  return 1;
}

} // namespace LUtils
