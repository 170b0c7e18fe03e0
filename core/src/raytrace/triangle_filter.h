// TriangleFilter: four stored triangles against a ray at once in single
// precision, with error bounds wide enough that it never drops a triangle the
// double-precision watertight test would hit; that test decides the rest.
#pragma once

#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/include/lumo/geometry/ray_hit.h"

namespace LUtils {

// The same sheared frame as WatertightRay, in floats. With u = 2^-24 the
// sheared corners are within 8.02 u m of their exact values (m bounds the
// corners' coordinates relative to the origin, the stored edges included),
// the edge functions within D (R + 2 D) + 0.51 u R^2 (D: that bound, R: the
// sum of the sheared coordinates' magnitudes) and the corners' depths within
// 4.02 u m |sz|; the tolerances below take twice those.
class TriangleFilter {
 public:
  explicit TriangleFilter(const RayHit &r) {
    const float d[3] = {r.direction.x, r.direction.y, r.direction.z};
    kz_ = 0;
    if (std::fabs(d[1]) > std::fabs(d[kz_])) kz_ = 1;
    if (std::fabs(d[2]) > std::fabs(d[kz_])) kz_ = 2;
    kx_ = (kz_ + 1) % 3;
    ky_ = (kx_ + 1) % 3;
    if (d[kz_] < 0) std::swap(kx_, ky_);
    sx_ = _mm_set1_ps(d[kx_] / d[kz_]);
    sy_ = _mm_set1_ps(d[ky_] / d[kz_]);
    float sz = 1.0f / d[kz_];
    sz_ = _mm_set1_ps(sz);
    absSz_ = _mm_set1_ps(std::fabs(sz));
    const float o[3] = {r.origin.x, r.origin.y, r.origin.z};
    for (int k = 0; k < 3; k++) org_[k] = _mm_set1_ps(o[k]);
  }

  // Bits 0..3 for the four triangles whose stored forms (p0, p1 - p0,
  // p2 - p0) start at `first` and every `stride` floats after it, that may
  // hit strictly between tmin and tmax; `below` <= tmin, `above` >= tmax.
  __attribute__((always_inline)) unsigned test(const float *first, size_t stride, float below, float above) const {
    const float *t0 = first, *t1 = first + stride, *t2 = first + 2 * stride, *t3 = first + 3 * stride;
    __m128 p0x = _mm_loadu_ps(t0), p0y = _mm_loadu_ps(t1), p0z = _mm_loadu_ps(t2), e1x = _mm_loadu_ps(t3);
    _MM_TRANSPOSE4_PS(p0x, p0y, p0z, e1x);
    __m128 e1y = _mm_loadu_ps(t0 + 4), e1z = _mm_loadu_ps(t1 + 4), e2x = _mm_loadu_ps(t2 + 4),
           e2y = _mm_loadu_ps(t3 + 4);
    _MM_TRANSPOSE4_PS(e1y, e1z, e2x, e2y);
    __m128 e2z = _mm_setr_ps(t0[8], t1[8], t2[8], t3[8]);

    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 p[3] = {p0x, p0y, p0z}, e1[3] = {e1x, e1y, e1z}, e2[3] = {e2x, e2y, e2z};
    __m128 a[3], b[3], c[3];
    __m128 mA = _mm_setzero_ps(), mE = _mm_setzero_ps();
    for (int k = 0; k < 3; k++) {
      a[k] = _mm_sub_ps(p[k], org_[k]);
      b[k] = _mm_add_ps(a[k], e1[k]);
      c[k] = _mm_add_ps(a[k], e2[k]);
      mA = _mm_max_ps(mA, _mm_and_ps(a[k], absMask));
      mE = _mm_max_ps(mE, _mm_max_ps(_mm_and_ps(e1[k], absMask), _mm_and_ps(e2[k], absMask)));
    }
    const __m128 m = _mm_add_ps(mA, mE);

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
    const __m128 dev = _mm_mul_ps(_mm_set1_ps(16.0f * 0x1p-24f), m);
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
inline float floatBelow(double x) {
  float f = float(x);
  return double(f) <= x ? f : std::nextafter(f, -INFINITY);
}
inline float floatAbove(double x) {
  float f = float(x);
  return double(f) >= x ? f : std::nextafter(f, INFINITY);
}

} // namespace LUtils
