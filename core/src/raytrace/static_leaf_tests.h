// The leaf tests of the static triangle store: on SSE the single-precision
// filter then the exact test lane by lane; on AVX2 the exact test itself on a
// block's four triangles at once. Both give the same hits, bit for bit.
#pragma once

#include <immintrin.h>

#include "core/src/raytrace/triangle_filter.h"
#include "core/src/raytrace/triangle_sets.h"

namespace LUtils {

// The ray's state across the leaves of one walk, and what a hit does to it.
class StaticLeafHits {
public:
  StaticLeafHits(const StaticTriangleSet &set, RayHit &ray, const TraversalRay &tr, LazyWatertightRay &exact)
      : set_(set), blocks_(set.blocks()), ray_(ray), tr_(tr), exact_(exact) {
    rayRange(ray, tmin_, best_.t);
    limit_ = best_.t;
  }

  // The exact test of one lane of a block; true when the walk is done.
  bool testLane(uint32_t block, unsigned lane, int &step) {
    const TriangleBlock &b = blocks_[block];
    if (ray_.skipsTriangle(b.id[lane])) return false;
    float c[9];
    for (int k = 0; k < 9; k++) c[k] = b.c[k][lane];
    double tt, w0, w1, w2;
    bool front;
    if (!hitTriangle(exact_.get(), c, c + 3, c + 6, tmin_, limit_, tt, w0, w1, w2, front)) return false;
    if (!nearer(tt, front, b.id[lane])) return false;
    return take(block, lane, tt, front, w0, w1, w2, step);
  }
  // Whether a hit (below limit_) comes before the one found so far, in
  // TriangleHitOrder; before the first, any hit in range does.
  bool nearer(double tt, bool front, int id) const { return TriangleHitOrder{tt, front, id}.before(best_); }
  // A hit that comes before the one found so far; true when the walk is done.
  bool take(uint32_t block, unsigned lane, double tt, bool front, double w0, double w1, double w2, int &step) {
    const int id = blocks_[block].id[lane];
    // An any-hit query ends here: no later hit is compared with this one.
    if (!tr_.anyHit) {
      best_ = TriangleHitOrder{tt, front, id};
      limit_ = doubleAbove(tt);
    }
    ray_.hitDist = tt;
    ray_.w0 = float(w0);
    ray_.w1 = float(w1);
    ray_.w2 = float(w2);
    // The owner's record, and the triangle named by the hit's own fields.
    ray_.hitPrim = set_.ownerRecord(block, lane);
    ray_.hitID = id;
    ray_.faceTag = set_.faceTagOf(block, lane);
    any_ = true;
    step = tr_.anyHit ? walkStop : walkShortened;
    return tr_.anyHit;
  }
  bool any() const { return any_; }
  // The lines of a leaf's blocks, for the walk to fetch before it tests them:
  // those of its first block, and of the others where a leaf has more.
  __attribute__((always_inline)) void prefetch(uint32_t first, uint32_t count) const {
    const TriangleBlock *b = blocks_ + first;
    prefetchWholeLines<sizeof(TriangleBlock)>(b);
    if (__builtin_expect(count > 4, 0)) prefetchWholeLines(b + 1, sizeof(TriangleBlock) * ((count - 1) / 4));
  }

protected:
  // The lanes of the leaf's block `k` (from 0) that the leaf uses.
  static unsigned laneMask(uint32_t count, uint32_t k) {
    const uint32_t left = count - 4 * k;
    return left >= 4 ? 0xFu : (1u << left) - 1;
  }

  const StaticTriangleSet &set_;
  const TriangleBlock *const blocks_;
  RayHit &ray_;
  const TraversalRay &tr_;
  LazyWatertightRay &exact_;
  // The range a hit must lie strictly inside: (tmin_, best_.t) until the
  // first hit, then (tmin_, limit_), limit_ the double after the distance
  // of the hit found, best_.
  double tmin_, limit_;
  TriangleHitOrder best_{0.0, false, 0};
  bool any_ = false;
};

// SSE: the filter picks the lanes the exact test then looks at.
class StaticLeafSse : public StaticLeafHits {
public:
  StaticLeafSse(const StaticTriangleSet &set, RayHit &ray, const TraversalRay &tr, LazyWatertightRay &exact)
      : StaticLeafHits(set, ray, tr, exact), filter_(ray, tr), below_(floatBelow(tmin_)) {}

  __attribute__((always_inline)) int operator()(uint32_t first, uint32_t count) {
    int step = walkOn;
    const float above = floatAbove(limit_);
    for (uint32_t k = 0; 4 * k < count; k++) {
      unsigned mask = filter_.test(blocks_[first + k], below_, above) & laneMask(count, k);
      while (mask) {
        const unsigned lane = unsigned(__builtin_ctz(mask));
        mask &= mask - 1;
        if (testLane(first + k, lane, step)) return step;
      }
    }
    return step;
  }

private:
  const TriangleFilter filter_;
  const float below_;
};

// Clang keeps to its own form of the target switch and ignores GCC's.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// AVX2: hitTriangle's operations, in its order, on a block's four triangles
// at once, so that every lane gives what the one-at-a-time test gives.
class StaticLeafAvx2 : public StaticLeafHits {
public:
  StaticLeafAvx2(const StaticTriangleSet &set, RayHit &ray, const TraversalRay &tr, LazyWatertightRay &exact)
      : StaticLeafHits(set, ray, tr, exact) {}

  __attribute__((always_inline)) int operator()(uint32_t first, uint32_t count) {
    if (!ready_) prepare();
    int step = walkOn;
    for (uint32_t k = 0; 4 * k < count; k++) {
      alignas(32) double tt[4], u[4], v[4], w[4], det[4];
      unsigned mask = four(blocks_[first + k], laneMask(count, k), tt, u, v, w, det);
      while (mask) {
        const unsigned lane = unsigned(__builtin_ctz(mask));
        mask &= mask - 1;
        // Lane by lane, as the one-at-a-time test narrows the range.
        const int id = blocks_[first + k].id[lane];
        const bool front = det[lane] > 0.0;
        if (ray_.skipsTriangle(id) || !(tt[lane] < limit_) || !nearer(tt[lane], front, id)) continue;
        if (take(first + k, lane, tt[lane], front, u[lane] / det[lane], v[lane] / det[lane], w[lane] / det[lane], step))
          return step;
      }
    }
    return step;
  }

private:
  __attribute__((always_inline)) void prepare() {
    const WatertightRay &r = exact_.get();
    const double o[3] = {r.ox, r.oy, r.oz};
    rx_ = r.kx * kRowBytes;
    ry_ = r.ky * kRowBytes;
    rz_ = r.kz * kRowBytes;
    ox_ = _mm256_set1_pd(o[r.kx]);
    oy_ = _mm256_set1_pd(o[r.ky]);
    oz_ = _mm256_set1_pd(o[r.kz]);
    sx_ = _mm256_set1_pd(r.sx);
    sy_ = _mm256_set1_pd(r.sy);
    sz_ = _mm256_set1_pd(r.sz);
    ready_ = true;
  }

  // The row of corner 0 on a sheared-frame axis (a byte offset of rx_'s
  // kind); corner k's row is 3 k rows on.
  static const float *axisRows(const TriangleBlock &b, ptrdiff_t axis) {
    return reinterpret_cast<const float *>(reinterpret_cast<const char *>(b.c) + axis);
  }
  // One corner's coordinate on that axis, relative to the origin, in double.
  static __m256d relative(const float *rows, int corner, __m256d o) {
    return _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(rows + 3 * kRowFloats * corner)), o);
  }

  // The lanes of `lanes` that hit strictly inside the range, with each
  // lane's distance, edge functions and their sum.
  __attribute__((always_inline)) unsigned four(const TriangleBlock &b, unsigned lanes, double *tt, double *u, double *v,
                                               double *w, double *det) const {
    const float *px = axisRows(b, rx_), *py = axisRows(b, ry_), *pz = axisRows(b, rz_);
    const __m256d az = relative(pz, 0, oz_), bz = relative(pz, 1, oz_), cz = relative(pz, 2, oz_);
    const __m256d ax = _mm256_sub_pd(relative(px, 0, ox_), _mm256_mul_pd(sx_, az));
    const __m256d ay = _mm256_sub_pd(relative(py, 0, oy_), _mm256_mul_pd(sy_, az));
    const __m256d bx = _mm256_sub_pd(relative(px, 1, ox_), _mm256_mul_pd(sx_, bz));
    const __m256d by = _mm256_sub_pd(relative(py, 1, oy_), _mm256_mul_pd(sy_, bz));
    const __m256d cx = _mm256_sub_pd(relative(px, 2, ox_), _mm256_mul_pd(sx_, cz));
    const __m256d cy = _mm256_sub_pd(relative(py, 2, oy_), _mm256_mul_pd(sy_, cz));
    const __m256d U = _mm256_sub_pd(_mm256_mul_pd(cx, by), _mm256_mul_pd(cy, bx));
    const __m256d V = _mm256_sub_pd(_mm256_mul_pd(ax, cy), _mm256_mul_pd(ay, cx));
    const __m256d W = _mm256_sub_pd(_mm256_mul_pd(bx, ay), _mm256_mul_pd(by, ax));
    // A lane misses when its edge functions take both signs: the least below
    // zero and the greatest above. A NaN among them makes their sum NaN, which
    // `usable` refuses, whatever the least and greatest make of it.
    const __m256d zero = _mm256_setzero_pd();
    const __m256d mixed = _mm256_and_pd(_mm256_cmp_pd(_mm256_min_pd(U, _mm256_min_pd(V, W)), zero, _CMP_LT_OQ),
                                        _mm256_cmp_pd(_mm256_max_pd(U, _mm256_max_pd(V, W)), zero, _CMP_GT_OQ));
    lanes &= ~unsigned(_mm256_movemask_pd(mixed));
    if (lanes == 0) return 0;
    const __m256d D = _mm256_add_pd(_mm256_add_pd(U, V), W);
    const __m256d usable =
        _mm256_and_pd(_mm256_cmp_pd(D, zero, _CMP_NEQ_UQ),
                      _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), D), _mm256_set1_pd(INFINITY), _CMP_LT_OQ));
    const __m256d T = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(U, az), _mm256_mul_pd(V, bz)), _mm256_mul_pd(W, cz));
    const __m256d dist = _mm256_div_pd(_mm256_mul_pd(T, sz_), D);
    const __m256d inRange = _mm256_and_pd(_mm256_cmp_pd(dist, _mm256_set1_pd(tmin_), _CMP_GT_OQ),
                                          _mm256_cmp_pd(dist, _mm256_set1_pd(limit_), _CMP_LT_OQ));
    const unsigned mask = lanes & unsigned(_mm256_movemask_pd(_mm256_and_pd(usable, inRange)));
    if (mask) {
      _mm256_store_pd(tt, dist);
      _mm256_store_pd(u, U);
      _mm256_store_pd(v, V);
      _mm256_store_pd(w, W);
      _mm256_store_pd(det, D);
    }
    return mask;
  }

  bool ready_ = false;
  // A block's rows are 3 * corner + axis. The sheared frame's axes are kept
  // as the byte offsets of corner 0's rows, so that a block's nine loads
  // take three offsets, not nine the walk would have to keep on the stack.
  static constexpr int kRowFloats = 4;
  static constexpr ptrdiff_t kRowBytes = kRowFloats * sizeof(float);
  static_assert(sizeof(TriangleBlock::c[0]) == kRowBytes, "a row is a block's four lanes");
  ptrdiff_t rx_ = 0, ry_ = kRowBytes, rz_ = 2 * kRowBytes;
  __m256d ox_, oy_, oz_, sx_, sy_, sz_;
};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

} // namespace LUtils
