// Watertight ray/triangle test in double precision: edge functions in a frame
// sheared along the ray, so rays through a shared edge hit exactly one side.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "lumo/geometry/ray_hit.h"

namespace LUtils {

// The axes of the sheared frame for direction d: kz the largest component,
// kx and ky the next two in turn, swapped when d[kz] is negative so that the
// frame's winding does not depend on the ray's sign.
template <class Real> inline void shearAxes(const Real d[3], int &kx, int &ky, int &kz) {
  kz = 0;
  if (std::fabs(d[1]) > std::fabs(d[kz])) kz = 1;
  if (std::fabs(d[2]) > std::fabs(d[kz])) kz = 2;
  kx = (kz + 1) % 3;
  ky = (kx + 1) % 3;
  if (d[kz] < 0) std::swap(kx, ky);
}

struct WatertightRay {
  double ox, oy, oz;
  int kx, ky, kz;
  double sx, sy, sz;

  WatertightRay() = default;
  explicit WatertightRay(const RayHit &r) {
    double d[3] = {r.direction.x, r.direction.y, r.direction.z};
    ox = r.origin.x;
    oy = r.origin.y;
    oz = r.origin.z;
    shearAxes(d, kx, ky, kz);
    sx = d[kx] / d[kz];
    sy = d[ky] / d[kz];
    sz = 1.0 / d[kz];
  }
};

// The watertight form of a ray, made when the exact test first needs it:
// most rays reach that test once or not at all. The ray's origin and
// direction must not change while this lives.
class LazyWatertightRay {
public:
  explicit LazyWatertightRay(const RayHit &r) : ray_(r) {}
  const WatertightRay &get() {
    if (!made_) {
      wr_ = WatertightRay(ray_);
      made_ = true;
    }
    return wr_;
  }

private:
  const RayHit &ray_;
  WatertightRay wr_;
  bool made_ = false;
};

// Corners a, b, c (three floats or doubles each). On a hit strictly inside (tmin, tmax)
// writes the distance and the weights of the corners and returns true; both
// sides hit, degenerate triangles and NaN input never do. `front` tells
// whether the ray meets the face's front, the side (b - a) x (c - a) points
// to: the edge functions' sum is positive then, since the sheared frame
// keeps its winding whichever way the ray runs along kz.
template <class Real>
inline bool hitTriangle(const WatertightRay &r, const Real *a, const Real *b, const Real *c, double tmin, double tmax,
                        double &t, double &w0, double &w1, double &w2, bool &front) {
  const double o[3] = {r.ox, r.oy, r.oz};
  double A[3], B[3], C[3];
  for (int k = 0; k < 3; k++) {
    A[k] = double(a[k]) - o[k];
    B[k] = double(b[k]) - o[k];
    C[k] = double(c[k]) - o[k];
  }
  double ax = A[r.kx] - r.sx * A[r.kz], ay = A[r.ky] - r.sy * A[r.kz];
  double bx = B[r.kx] - r.sx * B[r.kz], by = B[r.ky] - r.sy * B[r.kz];
  double cx = C[r.kx] - r.sx * C[r.kz], cy = C[r.ky] - r.sy * C[r.kz];
  double u = cx * by - cy * bx;
  double v = ax * cy - ay * cx;
  double w = bx * ay - by * ax;
  if ((u < 0 || v < 0 || w < 0) && (u > 0 || v > 0 || w > 0)) return false;
  double det = u + v + w;
  if (det == 0.0 || !std::isfinite(det)) return false;
  double tt = (u * A[r.kz] + v * B[r.kz] + w * C[r.kz]) * r.sz / det;
  if (!(tt > tmin && tt < tmax)) return false;
  t = tt;
  w0 = u / det;
  w1 = v / det;
  w2 = w / det;
  front = det > 0.0;
  return true;
}

template <class Real>
inline bool hitTriangle(const WatertightRay &r, const Real *a, const Real *b, const Real *c, double tmin, double tmax,
                        double &t, double &w0, double &w1, double &w2) {
  bool front;
  return hitTriangle(r, a, b, c, tmin, tmax, t, w0, w1, w2, front);
}

// The order of a triangle store's hits, so that the one it reports does not
// depend on the order it met the faces in: the nearer first; of faces hit at
// the same distance, one met from the front before one met from behind (the
// two faces of a two-sided card each show on their own side; at a fold of a
// mesh, its outside), then the lower id. A store keeps searching up to the
// double after its hit's distance for the faces that may still come first.
struct TriangleHitOrder {
  double t;
  bool front;
  int id;
  bool before(const TriangleHitOrder &o) const {
    if (t != o.t) return t < o.t;
    if (front != o.front) return front;
    return id < o.id;
  }
};

// The double after x (x itself when not finite).
inline double doubleAbove(double x) {
  if (!std::isfinite(x)) return x;
  if (x == 0.0) return DBL_TRUE_MIN;
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits += x > 0.0 ? 1 : uint64_t(-1);
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

// The search range of a ray: strictly between its bounds and before its hit.
inline void rayRange(const RayHit &r, double &tmin, double &tmax) {
  tmin = r.minDist < r.maxDist ? r.minDist : r.maxDist;
  tmax = r.minDist < r.maxDist ? r.maxDist : r.minDist;
  if (r.hitDist < tmax) tmax = r.hitDist;
}

} // namespace LUtils
