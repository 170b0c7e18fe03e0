// UvwFaceTree: laying the uv faces into the tree, the ray cast through the
// plane and the nearest corner or edge search.
#include "plugins/geometry/base/uvw_face_tree.h"

#include <cmath>

#include "plugins/geometry/base/map_channel.h"

namespace LUtils {

namespace {

// Finds the mesh face at a uv point by shooting a ray along +z through the flattened faces, and
// falls back to the closest corner or edge. The constructor scales the valid faces into the plane,
// drops those without area and builds the tree once; lookups then just read it. findFace tries
// castRay first and runs nearestIn when the ray misses. Tree faces are numbered by their place in
// the corner array, and meshFace turns that number into the mesh's own before a result leaves the
// class. This negative depth puts a face nearer to the ray's start, so it is hit first.
constexpr float kMirroredDepth = -1.0f / 256.0f;
constexpr double kRayStart = -12.8, kRayLength = 51.2;

inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

UvwFaceTree::UvwFaceTree(const mesh::MapChannel &ch) {
  // Sized once: the tree keeps pointers into these arrays.
  corners.reserve(size_t(ch.numFaces > 0 ? ch.numFaces : 0) * 9);
  for (int f = ch.numFaces - 1; f >= 0; f--) {
    if (!ch.isFaceValid(f)) continue;
    float p[3][3];
    for (int j = 0; j < 3; j++) {
      const Vector &u = ch.verts[ch.faces[3 * f + j]];
      p[j][0] = float(128.0 * double(u.x));
      p[j][1] = float(128.0 - 128.0 * double(u.y));
      p[j][2] = 0.0f;
    }
    double n = (double(p[1][0]) - p[0][0]) * (double(p[2][1]) - p[0][1]) -
               (double(p[1][1]) - p[0][1]) * (double(p[2][0]) - p[0][0]);
    // Twice the face's area in the scaled plane. The negated test also drops NaN corners, and
    // castRay and the edge projection can then divide without meeting a zero.
    if (!(std::fabs(n) >= 1e-12)) continue;
    // The sign is taken after v was turned over: uv corners (0,0), (1,0), (0,1) become (0,128),
    // (128,128), (0,0) and give -16384, so such a face goes to the front depth.
    if (n < 0)
      for (int j = 0; j < 3; j++) p[j][2] = kMirroredDepth;
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) corners.push_back(p[j][k]);
    meshFace.push_back(f);
  }
  int count = int(meshFace.size());
  cornerIndex.resize(size_t(count) * 3);
  for (int i = 0; i < 3 * count; i++) cornerIndex[size_t(i)] = i;
  tree.setTriangles(corners.data(), uint32_t(3 * count), cornerIndex.data(), uint32_t(count));
  for (int i = 0; i < count; i++) tree.addFace(i);
  tree.build(nullptr, nullptr);
}

int UvwFaceTree::castRay(double px, double py, Vector &weights) const {
  const SDTreeNode *node = tree.root;
  if (!node || tree.faces.count() == 0) return -1;
  const double org[3] = {px, py, kRayStart};
  // Stands for a direction of (0, 0, 1) without dividing by zero. Any x or y offset becomes a huge
  // distance of the right sign, so a point beside the box or a split plane falls clearly on one
  // side.
  const double inv[3] = {1e18, 1e18, 1.0};
  double tnear = 0, tfar = kRayLength;
  for (int k = 0; k < 3; k++) {
    double a = (double(tree.bbox.pmin[k]) - org[k]) * inv[k];
    double b = (double(tree.bbox.pmax[k]) - org[k]) * inv[k];
    if (a > tnear) tnear = a;
    if (b < tfar) tfar = b;
  }
  // The slack keeps rounding from rejecting a box so flat that the ray enters and leaves it at the
  // same distance. NaN coordinates fail the test and count as a miss.
  if (!(tnear <= tfar * (1.0 + 1.0 / 1048576.0))) return -1;

  struct Entry {
    const SDTreeNode *node;
    double tnear, tfar;
  };
  // One entry per split on a path; the build caps the depth well below.
  Entry stack[128];
  int top = 0;
  double best = kRayLength;
  int found = -1;
  Vector foundW;
  for (;;) {
    if (!node->isLeaf()) {
      int a = node->axis();
      const SDTreeNode *child = node->children();
      // The direction is +z, so the lower child is the near one on every axis.
      double ts = (double(node->word0.split) - org[a]) * inv[a];
      if ((ts - tnear) * (ts - tfar) <= 0 && top < 128) {
        stack[top++] = {child + 1, ts, tfar};
        tfar = ts;
        node = child;
      } else {
        node = child + (ts < tnear ? 1 : 0);
      }
      continue;
    }
    int count = node->word0.count;
    if (count > 0) {
      // The interval is widened a little so that a hit right on a cell's border is not lost to
      // rounding, and cut at the best hit so far.
      double lo = tnear * 0.99999 - 1e-5;
      if (lo < 0) lo = 0;
      double hi = tfar * 1.00001 + 1e-5;
      if (hi > best) hi = best;
      MeshFace *const *list = node->faces();
      for (int i = 0; i < count; i++) {
        const float *c = &corners[size_t(list[i]->face) * 9];
        double o[3], e1[3], e2[3];
        for (int k = 0; k < 3; k++) {
          o[k] = double(c[k]) - org[k];
          e1[k] = double(c[3 + k] - c[k]);
          e2[k] = double(c[6 + k] - c[k]);
        }
        double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        double E = nrm[2], F = dot3(nrm, o);
        // The hit distance is F / E; the product is negative just when it lies strictly between lo
        // and hi. A face parallel to the ray has E = 0, gives a square and is skipped before the
        // divisions below.
        if (!((F - E * lo) * (F - E * hi) < 0)) continue;
        // q = (face origin - ray origin) x (0, 0, 1)
        double q[3] = {o[1], -o[0], 0.0};
        double beta = dot3(q, e2) / E, gamma = -dot3(q, e1) / E;
        // beta < beta * beta holds outside 0..1, and the second product is positive when gamma is
        // outside 0..1 - beta. With beta 0.25, gamma 0.5 gives -0.125 and stays, while 0.8 gives
        // 0.04 and is rejected. Points on an edge are kept.
        if (beta < beta * beta || gamma * (gamma - 1 + beta) > 0) continue;
        best = hi = F / E;
        found = list[i]->face;
        foundW = Vector(float(1 - beta - gamma), float(beta), float(gamma));
      }
    }
    if (top == 0) break;
    --top;
    node = stack[top].node;
    tnear = stack[top].tnear;
    tfar = stack[top].tfar;
    // Far children were stacked with growing distance, so everything still waiting begins even
    // farther away than this entry.
    if (tnear > best) break;
  }
  if (found < 0) return -1;
  weights = foundW;
  return meshFace[size_t(found)];
}

// State of one nearest search: p is the query point in the scaled plane, best the squared distance
// still to beat, which starts at the squared limit.
struct UvwFaceTree::Nearest {
  double p[3];
  double best;
  int face = -1;
  Vector weights;
};

// The side holding the point goes first, so that best has shrunk before the gap to the split plane
// decides whether the other side can still matter. Distances include depth: at equal uv distance a
// face at the front depth loses by 1/65536.
void UvwFaceTree::nearestIn(const SDTreeNode *node, Nearest &n) const {
  if (!node->isLeaf()) {
    int a = node->axis();
    const SDTreeNode *child = node->children();
    double v = double(node->word0.split), gap = (v - n.p[a]) * (v - n.p[a]);
    const SDTreeNode *first = v >= n.p[a] ? child : child + 1;
    const SDTreeNode *second = v >= n.p[a] ? child + 1 : child;
    nearestIn(first, n);
    if (gap < n.best) nearestIn(second, n);
    return;
  }
  MeshFace *const *list = node->faces();
  auto offer = [&n](const double q[3], int face, const Vector &w) {
    double d2 = 0;
    for (int k = 0; k < 3; k++) d2 += (q[k] - n.p[k]) * (q[k] - n.p[k]);
    if (d2 < n.best) {
      n.best = d2;
      n.face = face;
      n.weights = w;
    }
  };
  static const int ends[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  for (int i = node->word0.count - 1; i >= 0; i--) {
    int local = list[i]->face;
    const float *c = &corners[size_t(local) * 9];
    double v[3][3];
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) v[j][k] = double(c[3 * j + k]);
    for (int j = 0; j < 3; j++) {
      Vector w(1e-6f, 1e-6f, 1e-6f);
      w[j] = 0.999998f;
      offer(v[j], local, w);
    }
    for (const int *e : ends) {
      double ed[3], rel[3];
      for (int k = 0; k < 3; k++) {
        ed[k] = v[e[1]][k] - v[e[0]][k];
        rel[k] = n.p[k] - v[e[0]][k];
      }
      double u = dot3(rel, ed) / dot3(ed, ed);
      if (!(u > 0 && u < 1)) continue;
      double q[3];
      for (int k = 0; k < 3; k++) q[k] = v[e[0]][k] + ed[k] * u;
      Vector w;
      // The three weights add up to one: u = 0.25 gives 0.749999, 0.249999 and 0.000002 for the
      // corner opposite the edge.
      w[e[0]] = float(0.999999 - u);
      w[e[1]] = float(u - 1e-6);
      w[e[2]] = 2e-6f;
      offer(q, local, w);
    }
  }
}

int UvwFaceTree::findFace(float s, float t, Vector &weights, float maxDist) const {
  double px = 128.0 * double(s), py = 128.0 * double(t);
  int hit = castRay(px, py, weights);
  if (hit >= 0) return hit;
  if (!tree.root || tree.faces.count() == 0) return -1;

  Nearest n;
  n.p[0] = px, n.p[1] = py, n.p[2] = 0;
  // The limit is scaled like the plane: 0.05 uv units become 6.4, squared 40.96. Offers must be
  // strictly closer, so a limit of 0 finds nothing.
  double L = 128.0 * double(maxDist);
  n.best = L * L;
  double box = 0;
  for (int k = 0; k < 3; k++) {
    double lo = double(tree.bbox.pmin[k]), hi = double(tree.bbox.pmax[k]);
    double d = n.p[k] < lo ? lo - n.p[k] : (n.p[k] > hi ? n.p[k] - hi : 0.0);
    box += d * d;
  }
  if (!(box <= n.best)) return -1;
  nearestIn(tree.root, n);
  if (n.face < 0) return -1;
  weights = n.weights;
  return meshFace[size_t(n.face)];
}

} // namespace LUtils
