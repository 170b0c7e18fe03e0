// TriangleFilter: four stored triangles against a ray at once in single
// precision, with error bounds wide enough that it never drops a triangle the
// double-precision watertight test would hit; that test decides the rest.
#pragma once

#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/src/raytrace/triangle_sets.h"
#include "core/src/raytrace/watertight.h"
#include "core/src/raytrace/wide_traversal.h"
#include "lumo/geometry/ray_hit.h"

namespace LUtils {

// The same sheared frame as WatertightRay, in floats. With u = 2^-24 the
// corners relative to the origin are within u m of their exact values (m
// bounds their coordinates), the sheared corners within 7 u m (the shear
// factors come from one rounded reciprocal and a product, within 2 u), the
// edge functions within D (R + 2 D) + 0.51 u R^2 (D: that bound, R: the sum
// of the sheared coordinates' magnitudes) and the corners' depths within
// 4 u m |sz|; the tolerances below are twice those.
class TriangleFilter {
public:
  TriangleFilter(const RayHit &r, const TraversalRay &tr) {
    const float d[3] = {r.direction.x, r.direction.y, r.direction.z};
    shearAxes(d, kx_, ky_, kz_);
    const float sz = tr.rcp[kz_];
    sx_ = _mm_set1_ps(d[kx_] * sz);
    sy_ = _mm_set1_ps(d[ky_] * sz);
    sz_ = _mm_set1_ps(sz);
    absSz_ = _mm_set1_ps(std::fabs(sz));
    for (int k = 0; k < 3; k++) org_[k] = _mm_set1_ps(tr.org[k]);
  }

  // Bits 0..3 for the block's triangles that may hit strictly between tmin
  // and tmax; `below` <= tmin, `above` >= tmax.
  __attribute__((always_inline)) unsigned test(const TriangleBlock &t, float below, float above) const {
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 a[3], b[3], c[3];
    __m128 m = _mm_setzero_ps();
    for (int k = 0; k < 3; k++) {
      a[k] = _mm_sub_ps(_mm_loadu_ps(t.c[k]), org_[k]);
      b[k] = _mm_sub_ps(_mm_loadu_ps(t.c[3 + k]), org_[k]);
      c[k] = _mm_sub_ps(_mm_loadu_ps(t.c[6 + k]), org_[k]);
      m = _mm_max_ps(m, _mm_and_ps(a[k], absMask));
      m = _mm_max_ps(m, _mm_max_ps(_mm_and_ps(b[k], absMask), _mm_and_ps(c[k], absMask)));
    }
    const __m128 ax = _mm_sub_ps(a[kx_], _mm_mul_ps(sx_, a[kz_])), ay = _mm_sub_ps(a[ky_], _mm_mul_ps(sy_, a[kz_]));
    const __m128 bx = _mm_sub_ps(b[kx_], _mm_mul_ps(sx_, b[kz_])), by = _mm_sub_ps(b[ky_], _mm_mul_ps(sy_, b[kz_]));
    const __m128 cx = _mm_sub_ps(c[kx_], _mm_mul_ps(sx_, c[kz_])), cy = _mm_sub_ps(c[ky_], _mm_mul_ps(sy_, c[kz_]));
    const __m128 u = _mm_sub_ps(_mm_mul_ps(cx, by), _mm_mul_ps(cy, bx));
    const __m128 v = _mm_sub_ps(_mm_mul_ps(ax, cy), _mm_mul_ps(ay, cx));
    const __m128 w = _mm_sub_ps(_mm_mul_ps(bx, ay), _mm_mul_ps(by, ax));

    __m128 sum = _mm_add_ps(_mm_and_ps(ax, absMask), _mm_and_ps(ay, absMask));
    sum = _mm_add_ps(sum, _mm_add_ps(_mm_and_ps(bx, absMask), _mm_and_ps(by, absMask)));
    sum = _mm_add_ps(sum, _mm_add_ps(_mm_and_ps(cx, absMask), _mm_and_ps(cy, absMask)));
    const __m128 unit = _mm_set1_ps(0x1p-24f), tiny = _mm_set1_ps(FLT_MIN);
    const __m128 dev = _mm_mul_ps(_mm_set1_ps(14.0f * 0x1p-24f), m);
    // The square first: when it overflows the tolerance must be infinite.
    __m128 tol = _mm_mul_ps(_mm_mul_ps(sum, sum), unit);
    tol = _mm_add_ps(tol, _mm_mul_ps(dev, _mm_add_ps(sum, _mm_add_ps(dev, dev))));
    tol = _mm_add_ps(tol, tiny);
    const __m128 ntol = _mm_sub_ps(_mm_setzero_ps(), tol);
    const __m128 neg = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(u, ntol), _mm_cmplt_ps(v, ntol)), _mm_cmplt_ps(w, ntol));
    const __m128 pos = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(u, tol), _mm_cmpgt_ps(v, tol)), _mm_cmpgt_ps(w, tol));

    // A hit's depth is a blend of the corners' depths.
    const __m128 za = _mm_mul_ps(a[kz_], sz_), zb = _mm_mul_ps(b[kz_], sz_), zc = _mm_mul_ps(c[kz_], sz_);
    const __m128 lo = _mm_min_ps(za, _mm_min_ps(zb, zc)), hi = _mm_max_ps(za, _mm_max_ps(zb, zc));
    const __m128 margin = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(8.0f * 0x1p-24f), m), tiny), absSz_);
    const __m128 inRange = _mm_and_ps(_mm_cmplt_ps(_mm_sub_ps(lo, margin), _mm_set1_ps(above)),
                                      _mm_cmpgt_ps(_mm_add_ps(hi, margin), _mm_set1_ps(below)));
    return unsigned(_mm_movemask_ps(_mm_andnot_ps(_mm_and_ps(neg, pos), inRange)));
  }

private:
  __m128 org_[3];
  __m128 sx_, sy_, sz_, absSz_;
  int kx_, ky_, kz_;
};

// Floats on either side of a double, for comparisons that must not cut off
// anything the double would let through.
inline float floatNext(float f, bool up) {
  if (!std::isfinite(f)) return f;
  if (f == 0.0f) return up ? FLT_TRUE_MIN : -FLT_TRUE_MIN;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  // Away from zero on the side of f's sign, towards it on the other.
  bits += (up == (f > 0.0f)) ? 1 : uint32_t(-1);
  std::memcpy(&f, &bits, sizeof bits);
  return f;
}
inline float floatBelow(double x) {
  float f = float(x);
  return double(f) <= x ? f : floatNext(f, false);
}
inline float floatAbove(double x) {
  float f = float(x);
  return double(f) >= x ? f : floatNext(f, true);
}

} // namespace LUtils
