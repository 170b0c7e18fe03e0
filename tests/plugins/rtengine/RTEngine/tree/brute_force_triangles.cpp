// The brute-force triangle loop of the traversal tests.
#include "tests/plugins/rtengine/RTEngine/tree/brute_force_triangles.h"

#include <algorithm>
#include "tests/support/two_lanes.h"

namespace sdtrav {

// Finds the nearest triangle on a ray by testing every face. SceneFaces stores the faces two to a
// pair, nearestHit screens each pair with pairHits, and mollerTrumbore then computes the full hit
// for the lanes that passed. The screen and the full test must keep the same arithmetic, including
// the rounding of the edges to float, or the screen could drop a face that the full test accepts.
bool mollerTrumbore(const LUtils::SDFaceRecord &f, const Ray &r, double slack, Hit &h) {
  const float *v = f.vertices;
  double e1[3], e2[3], s[3];
  for (int k = 0; k < 3; ++k) {
    e1[k] = double(float(double(v[3 + k]) - v[k]));
    e2[k] = double(float(double(v[6 + k]) - v[k]));
    s[k] = r.o[k] - v[k];
  }
  const double P[3] = {r.d[1] * e2[2] - r.d[2] * e2[1], r.d[2] * e2[0] - r.d[0] * e2[2],
                       r.d[0] * e2[1] - r.d[1] * e2[0]};
  const double det = e1[0] * P[0] + e1[1] * P[1] + e1[2] * P[2];
  // Zero for a ray parallel to the plane or a triangle without area. Only exact zero is refused,
  // so very flat angles are still computed.
  if (det == 0.0) return false;
  const double u = (s[0] * P[0] + s[1] * P[1] + s[2] * P[2]) / det;
  if (u < -slack || u > 1.0 + slack) return false;
  const double Q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double w = (r.d[0] * Q[0] + r.d[1] * Q[1] + r.d[2] * Q[2]) / det;
  if (w < -slack || u + w > 1.0 + slack) return false;
  const double t = (e2[0] * Q[0] + e2[1] * Q[1] + e2[2] * Q[2]) / det;
  // Written as a negation so that a NaN distance is refused too; a NaN would pass the range checks
  // above.
  if (!(t > r.nearT && t <= r.farT)) return false;
  h.found = true;
  h.tag = f.tag;
  h.t = t;
  h.u = u;
  h.v = w;
  // Can be slightly negative when slack let in a hit just outside the triangle.
  h.edge = std::min(std::min(u, w), 1.0 - u - w);
  return true;
}

// Rounds up, so 5 faces make 3 pairs. The spare lane of an odd count stays zero, which gives a
// zero determinant and thus no hit. The records are kept by reference and must outlive this
// object.
SceneFaces::SceneFaces(const std::vector<LUtils::SDFaceRecord> &faces) : faces(faces), pairs((faces.size() + 1) / 2) {
  for (size_t i = 0; i < faces.size(); ++i) {
    const float *v = faces[i].vertices;
    Pair &p = pairs[i / 2];
    for (int k = 0; k < 3; ++k) {
      p.c[k][i % 2] = v[k];
      p.c[3 + k][i % 2] = double(float(double(v[3 + k]) - v[k]));
      p.c[6 + k][i % 2] = double(float(double(v[6 + k]) - v[k]));
    }
  }
}

namespace {

using LumoTest::Mask2;

// mollerTrumbore without slack on both faces of a pair: the same arithmetic
// in the same order, so a lane is set exactly where it finds a hit.
Mask2 pairHits(const SceneFaces::Pair &p, const Ray &r) {
  typedef SceneFaces::Double2 D2;
  const D2 *c = p.c;
  const D2 sx = r.o[0] - c[0], sy = r.o[1] - c[1], sz = r.o[2] - c[2];
  const D2 px = r.d[1] * c[8] - r.d[2] * c[7], py = r.d[2] * c[6] - r.d[0] * c[8], pz = r.d[0] * c[7] - r.d[1] * c[6];
  const D2 det = c[3] * px + c[4] * py + c[5] * pz;
  const D2 u = (sx * px + sy * py + sz * pz) / det;
  const D2 qx = sy * c[5] - sz * c[4], qy = sz * c[3] - sx * c[5], qz = sx * c[4] - sy * c[3];
  const D2 w = (r.d[0] * qx + r.d[1] * qy + r.d[2] * qz) / det;
  const D2 t = (c[6] * qx + c[7] * qy + c[8] * qz) / det;
  // Both lanes are divided without a check, so a zero determinant leaves infinities or NaN in its
  // lane; the first term masks them out.
  return (det != 0.0) & ~((u < -0.0) | (u > 1.0)) & ~((w < -0.0) | (u + w > 1.0)) & (t > r.nearT) & (t <= r.farT);
}

} // namespace

Hit nearestHit(const SceneFaces &scene, const Ray &r) {
  Hit best;
  for (size_t pair = 0; pair < scene.pairs.size(); ++pair) {
    const Mask2 hits = pairHits(scene.pairs[pair], r);
    if (!(hits[0] | hits[1])) continue;
    // The upper bound keeps the spare lane of an odd count from indexing past the last face.
    for (size_t i = 2 * pair; i < std::min(2 * pair + 2, scene.faces.size()); ++i) {
      const LUtils::SDFaceRecord &f = scene.faces[i];
      if (!hits[i % 2] || f.tag == r.skip) continue;
      Hit h;
      // The strict comparison keeps the earlier face when two lie at the same distance.
      if (mollerTrumbore(f, r, 0.0, h) && (!best.found || h.t < best.t)) best = h;
    }
  }
  return best;
}

} // namespace sdtrav
