// The brute-force triangle loop of the traversal tests.
#include "tests/plugins/rtengine/RTEngine/tree/brute_force_triangles.h"

#include <algorithm>

namespace sdtrav {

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
  if (det == 0.0) return false;
  const double u = (s[0] * P[0] + s[1] * P[1] + s[2] * P[2]) / det;
  if (u < -slack || u > 1.0 + slack) return false;
  const double Q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double w = (r.d[0] * Q[0] + r.d[1] * Q[1] + r.d[2] * Q[2]) / det;
  if (w < -slack || u + w > 1.0 + slack) return false;
  const double t = (e2[0] * Q[0] + e2[1] * Q[1] + e2[2] * Q[2]) / det;
  if (!(t > r.nearT && t <= r.farT)) return false;
  h.found = true;
  h.tag = f.tag;
  h.t = t;
  h.u = u;
  h.v = w;
  h.edge = std::min(std::min(u, w), 1.0 - u - w);
  return true;
}

Hit nearestHit(const std::vector<LUtils::SDFaceRecord> &faces, const Ray &r) {
  Hit best;
  for (const LUtils::SDFaceRecord &f : faces) {
    if (f.tag == r.skip) continue;
    Hit h;
    if (mollerTrumbore(f, r, 0.0, h) && (!best.found || h.t < best.t)) best = h;
  }
  return best;
}

} // namespace sdtrav
