// The walk through a WideBvh: the ray as the slab tests read it, the box test
// of a node's eight children with SSE (every x86-64) or AVX2 (chosen at run
// time), and the front-to-back walk with an ordered stack.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/src/raytrace/wide_bvh.h"
#include "lumo/geometry/ray_hit.h"

namespace LUtils {

// Instruction sets the walk has a path for.
enum class SimdPath { sse = 0, avx2 = 1 };

// The best path this processor runs; asked once per ray server.
SimdPath bestSimdPath();

// The ray as the slab tests read it. Reciprocal directions are clamped to
// +-1e18 with the direction's sign bit, so zero components give no NaN;
// `rcp` keeps them unclamped for the triangle filter. Bit k of `negative`
// is set when the ray runs down axis k: it enters a box by its upper bound
// there. `anyHit` asks the stores to stop at the first hit they find. One
// per traced ray, on the tracing thread.
struct TraversalRay {
  alignas(16) float org[4];
  alignas(16) float inv[4];
  alignas(16) float rcp[4];
  unsigned negative;
  SimdPath path;
  bool anyHit;
  // The ray's place in the order of visits to on-demand primitives, taken by
  // the raycaster at the first one (0: none yet).
  mutable uint64_t visitStamp = 0;

  explicit TraversalRay(const RayHit &r, SimdPath p = SimdPath::sse, bool any = false) : path(p), anyHit(any) {
    const __m128 d = _mm_setr_ps(r.direction.x, r.direction.y, r.direction.z, 1.0f);
    const __m128 v = _mm_div_ps(_mm_set1_ps(1.0f), d);
    const __m128 sign = _mm_set1_ps(-0.0f), limit = _mm_set1_ps(1e18f);
    const __m128 inRange = _mm_cmple_ps(_mm_andnot_ps(sign, v), limit);
    const __m128 clamped =
        _mm_or_ps(_mm_and_ps(inRange, v), _mm_andnot_ps(inRange, _mm_or_ps(_mm_and_ps(d, sign), limit)));
    _mm_store_ps(org, _mm_setr_ps(r.origin.x, r.origin.y, r.origin.z, 0.0f));
    _mm_store_ps(inv, clamped);
    _mm_store_ps(rcp, v);
    negative = unsigned(_mm_movemask_ps(clamped)) & 7u;
  }
  int neg(int axis) const { return int(negative >> axis) & 1; }
  // The row of WideNode::box holding the bound the ray enters (leaves) axis k by.
  int nearRow(int k) const { return k + 3 * neg(k); }
  int farRow(int k) const { return 3 + k - 3 * neg(k); }
  // Whether the segment [tmin, tmax] enters the box. The far distance is
  // widened by a few float roundings so that hits on box faces are never
  // culled.
  bool enters(const float *bmin, const float *bmax, float tmin, float tmax) const {
    float tn = tmin, tf = tmax;
    for (int k = 0; k < 3; k++) {
      float a = (bmin[k] - org[k]) * inv[k];
      float b = (bmax[k] - org[k]) * inv[k];
      if (neg(k)) std::swap(a, b);
      tn = a > tn ? a : tn;
      tf = b < tf ? b : tf;
    }
    return tn <= tf * slabWiden;
  }

  static constexpr float slabWiden = 1.0000004f;
};

// The offsets (in floats) in WideNode::box of the rows a ray of each octant
// of directions (TraversalRay::negative) enters and leaves each axis by:
// nearRow(k) * wideArity and farRow(k) * wideArity, looked up rather than
// worked out for each ray.
struct OctantRows {
  int near[3], far[3];
};
constexpr OctantRows octantRows(unsigned negative) {
  OctantRows o{};
  for (int k = 0; k < 3; k++) {
    const int n = int(negative >> k) & 1;
    o.near[k] = (k + 3 * n) * wideArity;
    o.far[k] = (3 + k - 3 * n) * wideArity;
  }
  return o;
}
constexpr OctantRows octantRowTable[8] = {octantRows(0), octantRows(1), octantRows(2), octantRows(3),
                                          octantRows(4), octantRows(5), octantRows(6), octantRows(7)};

// Distance bounds of the ray's search range as floats for the slab test.
inline void segmentOf(const RayHit &r, float &tmin, float &tmax) {
  double lo = r.minDist < r.maxDist ? r.minDist : r.maxDist;
  double hi = r.minDist < r.maxDist ? r.maxDist : r.minDist;
  if (r.hitDist < hi) hi = r.hitDist;
  tmin = float(lo);
  tmax = float(hi);
}

// A float's bits as an unsigned integer in the float's order (for numbers,
// not NaN): negative ones have every bit turned, the others their sign bit.
inline uint32_t orderedBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b ^ (uint32_t(int32_t(b) >> 31) | 0x80000000u);
}

// What a leaf test tells the walk.
enum WalkStep {
  walkOn = 0,        // nothing changed
  walkShortened = 1, // the ray's hitDist came nearer: its range is reread
  walkStop = 2,      // done (an any-hit query found its hit)
};

// Entries the ordered stack can need: seven per level of a tree whose depth
// the builder keeps within wideMaxDepth.
constexpr int wideMaxDepth = 128;
constexpr int wideStackSize = 7 * wideMaxDepth + 8;

// Ask for cache lines to be read soon. Forced inline, here and in the
// helpers below: a function that only prefetches counts as free of side
// effects, and the compiler drops calls to it.
// The lines of `bytes` from p on a 64-byte boundary (nodes and leaf blocks),
// each asked for once; unrolled where the size is a constant.
__attribute__((always_inline)) inline void prefetchWholeLines(const void *p, size_t bytes) {
  const char *c = static_cast<const char *>(p);
  for (size_t at = 0; at < bytes; at += 64) _mm_prefetch(c + at, _MM_HINT_T0);
}
template <size_t Bytes> __attribute__((always_inline)) inline void prefetchWholeLines(const void *p) {
  static_assert(Bytes % 64 == 0, "whole lines");
  const char *c = static_cast<const char *>(p);
#pragma GCC unroll 8
  for (size_t at = 0; at < Bytes; at += 64) _mm_prefetch(c + at, _MM_HINT_T0);
}
// The lines of any `bytes` from p on: the last one too, where p is not on a
// line's boundary.
__attribute__((always_inline)) inline void prefetchLines(const void *p, size_t bytes) {
  prefetchWholeLines(p, bytes);
  _mm_prefetch(static_cast<const char *>(p) + bytes - 1, _MM_HINT_T0);
}

// Asks for the lines of a child the walk will likely visit: all of an inner
// node, and those of a leaf's items when the leaf test says where they are
// (a prefetch(first, count) member).
template <class Leaf>
__attribute__((always_inline)) inline auto prefetchLeaf(const Leaf &leaf, uint32_t first, uint32_t count, int)
    -> decltype(leaf.prefetch(first, count)) {
  return leaf.prefetch(first, count);
}
template <class Leaf> inline void prefetchLeaf(const Leaf &, uint32_t, uint32_t, long) {}

template <class Leaf>
__attribute__((always_inline)) inline void prefetchChild(const WideNode *nodes, uint64_t ref, const Leaf &leaf) {
  if (WideRef::isLeaf(ref)) prefetchLeaf(leaf, WideRef::first(ref), WideRef::count(ref), 0);
  else prefetchWholeLines<sizeof(WideNode)>(nodes + ref);
}

// A copy of x read from memory where it stands: the compiler may not carry
// the values it knows x to hold past this point, so that the copy's
// registers begin here (the walk's box terms after each leaf test).
template <class T> __attribute__((always_inline)) inline const T &reloaded(const T &x) {
  const T *p = &x;
  asm("" : "+r"(p));
  return *p;
}

// Child boxes of a node against the ray, four lanes at a time: the lanes it
// enters within the range set last as bits, their entry distances in `dist`.
class SseBoxes {
public:
  explicit SseBoxes(const TraversalRay &r) {
    for (int k = 0; k < 3; k++) {
      org_[k] = _mm_set1_ps(r.org[k]);
      inv_[k] = _mm_set1_ps(r.inv[k]);
    }
    rows_ = octantRowTable[r.negative];
    widen_ = _mm_set1_ps(TraversalRay::slabWiden);
  }
  void setRange(float tmin, float tmax) {
    lo_ = _mm_set1_ps(tmin);
    hi_ = _mm_set1_ps(tmax);
  }
  // The any-hit walk's node loop: one copy, whose test reads the rows the
  // ray's direction chose.
  struct RayRows {};
  template <class F> __attribute__((always_inline)) static bool byOctant(unsigned, F &&f) { return f(RayRows()); }
  unsigned test(const WideNode &n, float *dist) const { return test(n, dist, RayRows()); }
  unsigned test(const WideNode &n, float *dist, RayRows) const {
    const float *b = &n.box[0][0];
    const OctantRows &rows = rows_;
    unsigned mask = 0;
    for (int h = 0; h < wideArity; h += 4) {
      __m128 tn = plane(b, rows.near[0] + h, 0), tf = plane(b, rows.far[0] + h, 0);
      tn = _mm_max_ps(tn, plane(b, rows.near[1] + h, 1));
      tf = _mm_min_ps(tf, plane(b, rows.far[1] + h, 1));
      tn = _mm_max_ps(tn, plane(b, rows.near[2] + h, 2));
      tf = _mm_min_ps(tf, plane(b, rows.far[2] + h, 2));
      tn = _mm_max_ps(tn, lo_);
      tf = _mm_min_ps(tf, hi_);
      _mm_store_ps(dist + h, tn);
      mask |= unsigned(_mm_movemask_ps(_mm_cmple_ps(tn, _mm_mul_ps(tf, widen_)))) << h;
    }
    return mask;
  }

private:
  __m128 plane(const float *b, int at, int axis) const {
    return _mm_mul_ps(_mm_sub_ps(_mm_load_ps(b + at), org_[axis]), inv_[axis]);
  }
  __m128 org_[3], inv_[3], widen_, lo_, hi_;
  OctantRows rows_;
};

#define LUMO_WIDE_WALK walkWideSseWith
#define LUMO_WIDE_ANY_WALK walkWideSseAnyWith
#include "core/src/raytrace/wide_walk.inl"
#undef LUMO_WIDE_ANY_WALK
#undef LUMO_WIDE_WALK

template <class Leaf>
inline void walkWideSse(const WideBvh &bvh, const RayHit &ray, const TraversalRay &tr, Leaf &leaf) {
  if (tr.anyHit) walkWideSseAnyWith<SseBoxes>(bvh, ray, tr, leaf);
  else walkWideSseWith<SseBoxes>(bvh, ray, tr, leaf);
}

// Clang keeps to its own form of the target switch and ignores GCC's.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// The slab test of Avx2Boxes and PacketBoxes: row(offset) gives the lanes'
// plane at that offset of WideNode::box (in floats), near and far the rows'
// offsets for each axis. The lanes entering the box within [lo, hi] as
// bits, their entry distances in `dist`.
template <class Row>
__attribute__((always_inline)) inline unsigned avx2Slabs(Row &&row, const int *near, const int *far,
                                                         const __m256 *inv, const __m256 *entry, const __m256 *exit,
                                                         __m256 lo, __m256 hi, __m256 widen, __m256 &dist) {
  __m256 tn = _mm256_fmsub_ps(row(near[0]), inv[0], entry[0]);
  __m256 tf = _mm256_fmsub_ps(row(far[0]), inv[0], exit[0]);
  tn = _mm256_max_ps(tn, _mm256_fmsub_ps(row(near[1]), inv[1], entry[1]));
  tf = _mm256_min_ps(tf, _mm256_fmsub_ps(row(far[1]), inv[1], exit[1]));
  tn = _mm256_max_ps(tn, _mm256_fmsub_ps(row(near[2]), inv[2], entry[2]));
  tf = _mm256_min_ps(tf, _mm256_fmsub_ps(row(far[2]), inv[2], exit[2]));
  tn = _mm256_max_ps(tn, lo);
  tf = _mm256_min_ps(tf, hi);
  dist = tn;
  return unsigned(_mm256_movemask_ps(_mm256_cmp_ps(tn, _mm256_mul_ps(tf, widen), _CMP_LE_OQ)));
}

// The same test on all eight lanes at once, each slab distance one fused
// multiply-add: (b - o) / d as b / d - o / d. The rounding of o / d is
// allowed for by taking it four roundings high for entries and low for
// exits, so that the test stays as forgiving as the two-step form. The rows
// a ray reads come from its direction's signs: the any-hit walk's node loop
// has a copy for each octant of directions (byOctant), in which they are
// constants, while the leaf test, the most of the walk's code, stays one
// (a copy of the whole walk per octant would be more code than the
// instruction cache keeps when rays point every way).
class Avx2Boxes {
public:
  explicit Avx2Boxes(const TraversalRay &r) {
    const __m128 inv = _mm_load_ps(r.inv), oi = _mm_mul_ps(_mm_load_ps(r.org), inv);
    const __m128 slack = _mm_mul_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), oi), _mm_set1_ps(0x1p-22f));
    const __m128 entry = _mm_add_ps(oi, slack), exit = _mm_sub_ps(oi, slack);
    inv_[0] = _mm256_broadcastss_ps(inv);
    inv_[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(inv, inv, 1));
    inv_[2] = _mm256_broadcastss_ps(_mm_shuffle_ps(inv, inv, 2));
    entry_[0] = _mm256_broadcastss_ps(entry);
    entry_[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(entry, entry, 1));
    entry_[2] = _mm256_broadcastss_ps(_mm_shuffle_ps(entry, entry, 2));
    exit_[0] = _mm256_broadcastss_ps(exit);
    exit_[1] = _mm256_broadcastss_ps(_mm_shuffle_ps(exit, exit, 1));
    exit_[2] = _mm256_broadcastss_ps(_mm_shuffle_ps(exit, exit, 2));
    std::memcpy(near_, octantRowTable[r.negative].near, sizeof near_);
    std::memcpy(far_, octantRowTable[r.negative].far, sizeof far_);
    widen_ = _mm256_set1_ps(TraversalRay::slabWiden);
  }
  void setRange(float tmin, float tmax) {
    lo_ = _mm256_set1_ps(tmin);
    hi_ = _mm256_set1_ps(tmax);
  }
  // The nearest-hit walk's test, with the rows the ray reads.
  unsigned test(const WideNode &n, float *dist) const {
    const float *b = &n.box[0][0];
    __m256 d;
    const unsigned mask = avx2Slabs([b](int at) { return _mm256_load_ps(b + at); }, near_, far_, inv_, entry_, exit_,
                                    lo_, hi_, widen_, d);
    _mm256_store_ps(dist, d);
    return mask;
  }
  // The any-hit walk's node loop for the ray's octant of directions, one
  // copy for each, so that the rows a node test reads are constants of its
  // copy.
  template <unsigned Octant> using Rows = std::integral_constant<unsigned, Octant>;
  template <class F> __attribute__((always_inline)) static bool byOctant(unsigned octant, F &&f) {
    switch (octant & 7u) {
    case 0: return f(Rows<0>());
    case 1: return f(Rows<1>());
    case 2: return f(Rows<2>());
    case 3: return f(Rows<3>());
    case 4: return f(Rows<4>());
    case 5: return f(Rows<5>());
    case 6: return f(Rows<6>());
    case 7: return f(Rows<7>());
    }
    __builtin_unreachable();
  }
  // The entry and exit terms are read from memory by each test (each one
  // the fused multiply-add's operand there), so that the walk holds only
  // six of the terms in registers across its node loop.
  template <unsigned Octant> unsigned test(const WideNode &n, float *dist, Rows<Octant>) const {
    static constexpr OctantRows rows = octantRows(Octant);
    const float *b = &n.box[0][0];
    __m256 d;
    const unsigned mask = avx2Slabs([b](int at) { return _mm256_load_ps(b + at); }, rows.near, rows.far, inv_,
                                    reloaded(*this).entry_, reloaded(*this).exit_, lo_, hi_, widen_, d);
    _mm256_store_ps(dist, d);
    return mask;
  }

private:
  __m256 inv_[3], entry_[3], exit_[3], widen_, lo_, hi_;
  int near_[3], far_[3];
};

#define LUMO_WIDE_WALK walkWideAvx2With
#define LUMO_WIDE_ANY_WALK walkWideAvx2AnyWith
#include "core/src/raytrace/wide_walk.inl"
#undef LUMO_WIDE_ANY_WALK
#undef LUMO_WIDE_WALK

template <class Leaf>
inline void walkWideAvx2(const WideBvh &bvh, const RayHit &ray, const TraversalRay &tr, Leaf &leaf) {
  if (tr.anyHit) walkWideAvx2AnyWith<Avx2Boxes>(bvh, ray, tr, leaf);
  else walkWideAvx2With<Avx2Boxes>(bvh, ray, tr, leaf);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Front-to-back walk of `bvh` for `ray`. leaf(first, count) tests a leaf's
// items and answers a WalkStep; the ray's range is reread when it says the
// ray got shorter.
template <class Leaf> inline void walkWide(const WideBvh &bvh, const RayHit &ray, const TraversalRay &tr, Leaf &&leaf) {
  if (bvh.empty()) return;
  if (tr.path == SimdPath::avx2) walkWideAvx2(bvh, ray, tr, leaf);
  else walkWideSse(bvh, ray, tr, leaf);
}

} // namespace LUtils
