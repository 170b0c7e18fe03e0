// SDTree: build by surface-area cost with empty cuts and clipping, the
// parallel hand-off of large subtrees, and the front-to-back traversal.
#include "plugins/geometry/base/meshvoxel/sd_tree.h"

#include <cmath>

#include "plugins/geometry/base/meshvoxel/mesh_voxel.h"
#include "plugins/geometry/base/meshvoxel/tree_ray.h"
#include "utils/messages/debug.h"
#include "utils/threads/processors.h"

namespace LUtils {

namespace {

// Partitions a mesh's triangles into a binary tree of boxes and finds a ray's nearest hit in it.
// addFace must first register the usable triangles; build then makes one record per face, and
// buildNode picks a plane, splits the records between two children and recurses until makeLeaf
// stores their face pointers. Large right-hand subtrees may go to build threads, which write into
// the same node and leaf stores and the same atomic counters. intersect reads the finished tree
// and keeps its walking state on its own stack.
void extend(MeshBox &b, const float p[3]) {
  for (int k = 0; k < 3; k++) {
    if (p[k] < b.pmin[k]) b.pmin[k] = p[k];
    if (p[k] > b.pmax[k]) b.pmax[k] = p[k];
  }
}

// Disjoint boxes leave pmin above pmax on some axis, which classify in buildNode reads as an empty
// part.
void intersectBoxes(MeshBox &b, const MeshBox &with) {
  for (int k = 0; k < 3; k++) {
    if (with.pmin[k] > b.pmin[k]) b.pmin[k] = with.pmin[k];
    if (with.pmax[k] < b.pmax[k]) b.pmax[k] = with.pmax[k];
  }
}

// Half the surface area of a box of extent L along the axis whose other two
// extents are a and b.
inline float halfArea(float L, float a, float b) { return (b + L) * a + L * b; }

} // namespace

// The thread's own pool serves as both the record list and the scratch pool, so it must hold
// exactly the records of this subtree when the job starts.
void SDBuildThread::runJob() {
  if (tree) tree->buildNode(node, box, &pool, pool.count(), level, progress, &pool, depth);
}

SDTree::~SDTree() {
  faces.clear();
  nodes.clear();
  leafLists.clear();
  for (auto &t : threads) t->releasePool();
}

SDTree::Triangles SDTree::triangles() const {
  // The voxel's arrays are read at use: they are filled after setVoxel.
  if (voxel) return {voxel->vertexData, voxel->faceData, voxel->numVertices, voxel->numFaces};
  return {triVertices, triFaces, triNumVertices, triNumFaces};
}

// Indices are widened to 64 bits before the multiplication by 3, which would overflow 32 bits from
// about 716 million on.
void SDTree::vertices(const MeshFace *face, const float *v[3]) const {
  Triangles t = triangles();
  const int32_t *f = t.faces + 3 * int64_t(face->face);
  for (int j = 0; j < 3; j++) v[j] = t.vertices + 3 * int64_t(f[j]);
}

MeshFace *SDTree::addFace(int faceIndex) {
  Triangles t = triangles();
  if (!t.faces || !t.vertices || faceIndex < 0 || uint32_t(faceIndex) >= t.numFaces) return nullptr;
  const int32_t *f = t.faces + 3 * int64_t(faceIndex);
  for (int j = 0; j < 3; j++)
    if (f[j] < 0 || uint32_t(f[j]) >= t.numVertices) return nullptr;
  const float *v0 = t.vertices + 3 * int64_t(f[0]);
  const float *v1 = t.vertices + 3 * int64_t(f[1]);
  const float *v2 = t.vertices + 3 * int64_t(f[2]);
  float e1[3], e2[3];
  for (int k = 0; k < 3; k++) {
    e1[k] = v1[k] - v0[k];
    e2[k] = v2[k] - v0[k];
  }
  double cx = double(e1[1]) * e2[2] - double(e1[2]) * e2[1];
  double cy = double(e1[2]) * e2[0] - double(e1[0]) * e2[2];
  double cz = double(e1[0]) * e2[1] - double(e1[1]) * e2[0];
  double len = std::sqrt(cx * cx + cy * cy + cz * cz);
  // The isfinite test is needed because a NaN length would pass the comparison. Legs of 1e-7 at a
  // right angle give a length of 1e-14, so that triangle is dropped.
  if (!std::isfinite(len) || len < double(1e-12f)) return nullptr;
  MeshFace *face = faces.newElement();
  face->face = faceIndex;
  return face;
}

void SDTree::clipFace(const MeshFace *face, int axis, float s, MeshBox *below, MeshBox *above) const {
  const float *v[3];
  vertices(face, v);
  float p[3][3], d[3];
  for (int k = 0; k < 3; k++) {
    p[0][k] = v[0][k];
    // Corners are rebuilt as corner 0 plus an edge, the same rounding build uses for the record
    // boxes, so that clipped parts and whole boxes agree to the last bit.
    p[1][k] = v[0][k] + (v[1][k] - v[0][k]);
    p[2][k] = v[0][k] + (v[2][k] - v[0][k]);
  }
  d[0] = v[0][axis] - s;
  d[1] = (v[1][axis] - v[0][axis]) + d[0];
  d[2] = (v[2][axis] - v[0][axis]) + d[0];
  below->makeEmpty();
  above->makeEmpty();
  for (int i = 0; i < 3; i++) {
    // A corner exactly on the plane extends both parts.
    if (d[i] <= 0) extend(*below, p[i]);
    if (d[i] >= 0) extend(*above, p[i]);
  }
  for (int i = 0; i < 3; i++) {
    int j = (i + 1) % 3;
    // Only an edge whose ends lie strictly on opposite sides adds a crossing point. With s = 1 and
    // an edge running from 0 to 4 on the axis, d is -1 and 3, and t = 1 / 4.
    if (d[i] * d[j] < 0) {
      float t = -d[i] / (p[j][axis] - p[i][axis]);
      float q[3];
      for (int k = 0; k < 3; k++) q[k] = p[i][k] + (p[j][k] - p[i][k]) * t;
      // Pins the point to the plane; the interpolated value could round to the wrong side and push
      // a part's box past the cut.
      q[axis] = s;
      extend(*below, q);
      extend(*above, q);
    }
  }
}

// Copies the face pointers of the first count records into one contiguous block, so the leaf
// outlives the build records. A list that ends early gives a shorter leaf, or leaves the node as
// the empty leaf it was constructed as.
void SDTree::makeLeaf(SDTreeNode *node, Sequence<FaceBuildRecord> *list, int count, int level) {
  MeshFace **entries = leafLists.newElements(count);
  auto cursor = list->cursor();
  int filled = 0;
  for (; filled < count; filled++) {
    FaceBuildRecord *r = cursor.next();
    if (!r) break;
    entries[filled] = r->face;
  }
  if (filled < count) {
    debugPrintf("[SDTree] Error!\n");
    if (!filled) return;
  }
  node->word0.count = filled;
  node->word1 = reinterpret_cast<uintptr_t>(entries) | 3;
  leafCount++;
  levelSum += level;
}

void SDTree::buildNode(SDTreeNode *node, const MeshBox &box, Sequence<FaceBuildRecord> *list, int count, int level,
                       ProgressCallback *progress, Sequence<FaceBuildRecord> *pool, int depth) {
  atomicMax(maxLevel, level);
  // Returning here leaves the node a valid empty leaf, so even an aborted build can be walked.
  if (count <= 0 || (progress && progress->GetAbort())) return;

  MeshBox u = MeshBox::empty();
  {
    auto cursor = list->cursor();
    int read = 0;
    for (; read < count; read++) {
      FaceBuildRecord *r = cursor.next();
      if (!r) break;
      u.add(r->box);
    }
    if (read < count) {
      debugPrintf("[SDTree] Error!\n");
      count = read;
      if (!count) return;
    }
  }

  // level grows only with midpoint cuts, while depth grows with every split. The depth test
  // therefore also bounds chains of empty-space cuts, and a path holds at most maxDepth splits.
  int limit = leafSizeLimit(level, leafFactor, maxDepth);
  float minSize = minNodeSize > 1e-6f ? minNodeSize : 1e-6f;
  float diag2 = 0;
  bool emptyUnion = false;
  for (int k = 0; k < 3; k++) {
    float e = box.pmax[k] - box.pmin[k];
    diag2 += e * e;
    if (u.pmin[k] > u.pmax[k]) emptyUnion = true;
  }
  if (emptyUnion || limit >= count || maxDepth < depth || minSize * minSize > diag2) {
    makeLeaf(node, list, count, level);
    return;
  }

  float mid[3];
  int left[3] = {0, 0, 0}, right[3] = {0, 0, 0};
  for (int k = 0; k < 3; k++) mid[k] = (u.pmin[k] + u.pmax[k]) * 0.5f;
  {
    auto cursor = list->cursor();
    for (int i = 0; i < count; i++) {
      const FaceBuildRecord *r = cursor.next();
      for (int k = 0; k < 3; k++) {
        // A box that touches or spans the midpoint counts on both sides, so the two counts may add
        // up to more than count.
        if (r->box.pmin[k] <= mid[k]) left[k]++;
        if (r->box.pmax[k] >= mid[k]) right[k]++;
      }
    }
  }

  // Each axis offers up to three planes: the two ends of the faces' union, which cut off empty
  // space, and its midpoint. Take a 10 x 1 x 1 box with 100 faces within x 8 to 10. Cutting at 8
  // costs 5 * 100 = 500; cutting at 9 with 50 faces a side costs 19 * 50 + 3 * 50 = 1100, so the
  // empty cut wins.
  double best = 1e36f;
  int axis = -1;
  float position = 0;
  int newLevel = level;
  for (int k = 0; k < 3; k++) {
    if (u.pmax[k] - u.pmin[k] < 1e-6f) continue;
    float a = box.pmax[(k + 1) % 3] - box.pmin[(k + 1) % 3];
    float b = box.pmax[(k + 2) % 3] - box.pmin[(k + 2) % 3];
    if (u.pmin[k] > box.pmin[k]) {
      float cost = halfArea(box.pmax[k] - u.pmin[k], a, b) * float(count);
      if (double(cost) < best) best = cost, axis = k, position = u.pmin[k], newLevel = level;
    }
    if (box.pmax[k] > u.pmax[k]) {
      float cost = halfArea(u.pmax[k] - box.pmin[k], a, b) * float(count);
      if (double(cost) < best) best = cost, axis = k, position = u.pmax[k], newLevel = level;
    }
    float cost =
        float(left[k]) * halfArea(mid[k] - box.pmin[k], a, b) + float(right[k]) * halfArea(box.pmax[k] - mid[k], a, b);
    // On a tie the midpoint replaces an earlier candidate.
    if (double(cost) <= best) best = cost, axis = k, position = mid[k], newLevel = level + 1;
  }
  // Reached when the union is flat on every axis or no cost compared below the starting value.
  if (axis < 0) {
    makeLeaf(node, list, count, level);
    return;
  }

  // The children are allocated as a pair because the node stores a single address; its two low
  // bits carry the axis, 0 to 2, as 3 marks a leaf.
  SDTreeNode *child = nodes.newElements(2);
  node->word0.split = position;
  node->word1 = reinterpret_cast<uintptr_t>(child) | uintptr_t(axis);
  MeshBox leftBox = box, rightBox = box;
  leftBox.pmax[axis] = position;
  rightBox.pmin[axis] = position;

  // The helper is claimed before the partition because the right-hand records have to end up in
  // its pool, the only place runJob reads from.
  SDBuildThread *helper = nullptr;
  if (handOff && threaded && count > 1500 && threadCount > jobs.running() && threadCount > 0)
    helper = claimIdle(threads);
  auto classify = [&](const FaceBuildRecord &r, FaceBuildRecord *lower, FaceBuildRecord *upper) {
    // A face lying flat in the plane passes this first test and goes left only, so it is not
    // listed twice.
    if (position >= r.box.pmax[axis]) return *lower = r, int(kPartLeft);
    if (r.box.pmin[axis] >= position) return *upper = r, int(kPartRight);
    // Straddling: each side keeps the box of its own part of the triangle.
    *lower = *upper = r;
    // clipFace cuts the whole triangle by this plane alone; intersecting with the record's box
    // restores the cuts made further up. A side left without extent on the axis gets no record.
    clipFace(r.face, axis, position, &lower->box, &upper->box);
    intersectBoxes(lower->box, r.box);
    intersectBoxes(upper->box, r.box);
    int sides = kPartClipped;
    if (upper->box.pmin[axis] <= upper->box.pmax[axis]) sides |= kPartRight;
    if (lower->box.pmin[axis] <= lower->box.pmax[axis]) sides |= kPartLeft;
    return sides;
  };
  int leftCount = 0, rightCount = 0;
  if (!partitionFor(helper, list, count, pool, progress, classify, &leftCount, &rightCount)) {
    return;
  }

  if (helper) {
    // All fields must be set before start. This thread then goes on with the left child and does
    // not wait for the helper.
    helper->node = child + 1;
    helper->box = rightBox;
    helper->level = newLevel;
    helper->depth = depth + 1;
    helper->start();
    buildNode(child, leftBox, list, leftCount, newLevel, progress, pool, depth + 1);
    return;
  }
  buildNode(child, leftBox, list, leftCount, newLevel, progress, pool, depth + 1);
  if (progress && progress->GetAbort()) return;
  // The right-hand records are brought back only after the left subtree is done, since both
  // subtrees use the same list and pool.
  restoreRight(list, pool, rightCount);
  buildNode(child + 1, rightBox, list, rightCount, newLevel, progress, pool, depth + 1);
}

void SDTree::build(ProgressCallback *progress, ThreadManager *threadManager) {
  nodes.clear();
  leafLists.clear();
  maxLevel = 0;
  leafCount = 0;
  levelSum = 0;
  root = nodes.newElement();
  bbox.makeEmpty();
  // The traversal stack holds one entry per split on a path.
  if (maxDepth > 120) maxDepth = 120;
  int n = faces.count();
  if (n < 1) return;
  if (progress) {
    progress->SetProgress(0);
    progress->SetTotal(n);
  }

  bool parallel = threaded && threadManager;
  std::unique_ptr<SizedSequence<FaceBuildRecord>> own;
  Sequence<FaceBuildRecord> *records;
  if (parallel) {
    // The threads are kept for later builds, so changing threadLimit after the first threaded
    // build has no effect.
    if (threads.empty()) {
      threadCount = threadLimit > 0 ? threadLimit : getNumProcessors();
      if (progress) progress->DumpMsg(0, 30000, "Creating and initializing %i thread(s).\n", threadCount);
      for (int i = 0; i < threadCount; i++) threads.push_back(std::make_unique<SDBuildThread>());
    }
    for (auto &t : threads) {
      t->prepare(&jobs, progress);
      t->tree = this;
    }
    jobs.begin(threadManager);
    reportBuildRecords(progress, n, sizeof(FaceBuildRecord));
    // Claimed up front, as its pool is filled below and its job builds the root.
    threads[0]->claim();
    records = &threads[0]->pool;
  } else {
    own = std::make_unique<SizedSequence<FaceBuildRecord>>(20000);
    records = own.get();
  }

  try {
    if (progress) progress->DumpMsg(0, 30000, "Initializing face build data.\n");
    faces.rewind();
    int left = n;
    while (MeshFace *face = faces.next()) {
      const float *v[3];
      vertices(face, v);
      FaceBuildRecord *r = records->append();
      r->face = face;
      r->box.makeEmpty();
      for (int j = 0; j < 3; j++) {
        float p[3];
        for (int k = 0; k < 3; k++) p[k] = v[0][k] + (v[j][k] - v[0][k]);
        extend(r->box, p);
      }
      bbox.add(r->box);
      --left;
      // With 12000 faces the abort check runs when 10000, 5000 and 0 are left.
      if (progress && left % 5000 == 0 && progress->CheckForAbort()) break;
    }
  } catch (...) {
    // The threads outlive this call, so their pools are released before the failure is passed on.
    if (parallel) {
      threads[0]->unclaim();
      for (auto &t : threads) t->releasePool();
    }
    throw;
  }
  widenRootBox(bbox);

  if (parallel) {
    SDBuildThread *first = threads[0].get();
    first->node = root;
    first->box = bbox;
    first->level = 1;
    first->depth = 1;
    auto releasePools = [this] {
      for (auto &t : threads) t->releasePool();
    };
    runFirstBuildJob(jobs, first, handOff, progress, leafLists, releasePools);
    releasePools();
  } else {
    buildNode(root, bbox, records, records->count(), 1, progress, records, 1);
  }

  if (progress) {
    int lc = leafCount.load();
    progress->DumpMsg(0, 20000, "SDTree statistics:\n");
    progress->IncMsgIndent();
    progress->DumpMsg(0, 20000, "Total number of faces stored: %i", faces.count());
    progress->DumpMsg(0, 20000, "Max tree depth: %i", maxLevel.load());
    // This averages level, so empty-space cuts do not count. The division is in floating point, so
    // a build without leaves prints a non-number instead of trapping.
    progress->DumpMsg(0, 20000, "Average tree depth: %g", double(float(levelSum.load()) / float(lc)));
    progress->DumpMsg(0, 20000, "Number of tree nodes: %i", nodes.count());
    // Counts list entries: a face clipped into several leaves counts once for each.
    progress->DumpMsg(0, 20000, "Number of tree faces: %i", leafLists.count());
    progress->DumpMsg(0, 20000, "Number of tree leafs: %i", lc);
    progress->DumpMsg(0, 20000, "Average faces/leaf: %g", double(float(leafLists.count()) / float(lc)));
    progress->DecMsgIndent();
  }
}

uint64_t SDTree::memoryUsage() { return faces.memoryUsage() + nodes.memoryUsage() + leafLists.memoryUsage(); }

int SDTree::intersect(RayHit &ray, int primitiveId) const {
  TreeRay r;
  if (!root || bbox.pmin[0] > bbox.pmax[0] || !r.begin(ray, bbox.pmin, bbox.pmax)) return 0;
  TreeStackEntry<SDTreeNode> stack[128];
  int top = 0;
  const SDTreeNode *node = root;
  const MeshFace *hitFace = nullptr;
  float hitU = 0, hitV = 0;
  double tnear = r.tnear, tfar = r.tfar;
  for (;;) {
    if (!node->isLeaf()) {
      int a = node->axis();
      const SDTreeNode *child = node->children();
      // inv is finite, so an origin on the plane with a zero direction gives 0 here, not NaN.
      double ts = (double(node->word0.split) - r.org[a]) * r.inv[a];
      // With direction +x and the plane at distance 5, a segment of 2 to 8 visits the left child
      // over 2 to 5 and stacks the right one over 5 to 8. A segment of 6 to 8 goes right only.
      if ((ts - tnear) * (ts - tfar) <= 0) {
        stack[top++] = {child + (1 - r.sign[a]), ts, tfar};
        tfar = ts;
        node = child + r.sign[a];
      } else {
        node = child + (r.sign[a] ^ (ts < tnear ? 1 : 0));
      }
      continue;
    }
    int count = node->word0.count;
    if (count > 0) {
      double lo, hi;
      r.leafSegment(ray, tnear, tfar, lo, hi);
      MeshFace *const *list = node->faces();
      // From the end of the list: of equally near faces the later one wins
      // (the moving tree's walk lets the first win; renders of either kind
      // keep the rule their tree has).
      for (int i = count - 1; i >= 0; i--) {
        const MeshFace *f = list[i];
        if (makeFaceTag(primitiveId, f->face) == ray.skipTag) continue;
        const float *v[3];
        vertices(f, v);
        // A ray parallel to the plane has nd = 0, which makes the product tested below nv squared;
        // the face is skipped before anything divides by nd.
        TrianglePlane plane(v[0], v[1], v[2], r);
        // The plane must be crossed strictly inside the segment; the moving
        // tree counts crossings at the ends, as its faces move between the
        // leaves' fixed segments.
        if ((plane.nv - lo * plane.nd) * (plane.nv - hi * plane.nd) >= 0) continue;
        float u, w;
        if (!plane.weights(r, &u, &w)) continue;
        // Lowering hi with best makes the remaining faces of this leaf compete against the new
        // hit.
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
    // The far end as pushed: the leaves clip it to the nearest hit themselves
    // (the moving tree clips it here as well).
    tfar = stack[top].tfar;
    // Entries deeper in the stack start no nearer than this one, so none of them can hold a closer
    // hit.
    if (tnear > r.best) break;
  }
  if (!hitFace) return 0;
  writeTreeHit(ray, r.best, hitU, hitV, hitFace->face, primitiveId);
  return 1;
}

} // namespace LUtils
