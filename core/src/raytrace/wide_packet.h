// The walk of a WideBvh by a packet of up to sixteen rays of one octant at
// once (AVX2): a node's eight children against the packet's frustum in one
// test, so that a node is read and tested once for the packet; a leaf's box
// against each of its rays, lane by ray; each ray then tests the leaves it
// enters with its own leaf test.
#pragma once

#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/src/raytrace/wide_traversal.h"

namespace LUtils {

// Rays a box test of a packet takes: one AVX2 lane each.
constexpr int packetLanes = 8;

// Clang keeps to its own form of the target switch and ignores GCC's.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// Rays a frustum packet holds: two PacketBoxes' lanes.
constexpr int frustumLanes = 2 * packetLanes;

// The terms of each ray's slab test as Avx2Boxes takes them (1 / d, and
// o / d four roundings high for entries and low for exits), lane by lane,
// axis by axis. A lane without a ray holds the first ray's terms, so that
// the lanes' least and greatest are those of the rays.
struct PacketTerms {
  alignas(32) float inv[3][frustumLanes];
  alignas(32) float entry[3][frustumLanes];
  alignas(32) float exit[3][frustumLanes];
  // Halves of the lanes filled: 1 when no ray lies past the first eight.
  int halves;
  // Whether every term is finite (an origin far enough out makes o / d
  // overflow).
  bool finite;

  // rays[i] for the lanes of `lanes` (not empty). Four rays at a time, their
  // origins and reciprocals turned into rows of one axis.
  PacketTerms(const TraversalRay *const *rays, unsigned lanes) : halves(lanes >> packetLanes ? 2 : 1) {
    const __m128 sign = _mm_set1_ps(-0.0f), slackOf = _mm_set1_ps(0x1p-22f), huge = _mm_set1_ps(FLT_MAX);
    __m128 ok = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const TraversalRay *first = rays[__builtin_ctz(lanes)];
    for (int at = 0; at < packetLanes * halves; at += 4) {
      __m128 o[4], v[4];
      for (int j = 0; j < 4; j++) {
        const TraversalRay *r = (lanes >> (at + j)) & 1 ? rays[at + j] : first;
        o[j] = _mm_load_ps(r->org);
        v[j] = _mm_load_ps(r->inv);
      }
      _MM_TRANSPOSE4_PS(o[0], o[1], o[2], o[3]);
      _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
      for (int k = 0; k < 3; k++) {
        const __m128 oi = _mm_mul_ps(o[k], v[k]);
        const __m128 slack = _mm_mul_ps(_mm_andnot_ps(sign, oi), slackOf);
        const __m128 en = _mm_add_ps(oi, slack), ex = _mm_sub_ps(oi, slack);
        ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, en), huge),
                                       _mm_cmple_ps(_mm_andnot_ps(sign, ex), huge)));
        _mm_store_ps(inv[k] + at, v[k]);
        _mm_store_ps(entry[k] + at, en);
        _mm_store_ps(exit[k] + at, ex);
      }
    }
    finite = _mm_movemask_ps(ok) == 15;
  }
  // The lanes of term row `row` from 8 h on, for h of the halves filled;
  // the first half stands for the second where only it is.
  __m256 lanes(const float *row, int h) const { return _mm256_load_ps(row + (halves == 2 ? packetLanes * h : 0)); }
};

// The rays of one half of a packet (lanes 8 h to 8 h + 7) as the box test
// reads them: a child box against every ray, lane by ray, each lane giving
// what the ray's own Avx2Boxes test gives. All rays run down the same axes
// (one octant of directions), so that they read the same rows of a node.
// A lane without a ray has an empty range.
class PacketBoxes {
public:
  PacketBoxes(const PacketTerms &t, int half, unsigned negative) {
    for (int k = 0; k < 3; k++) {
      inv_[k] = _mm256_load_ps(t.inv[k] + packetLanes * half);
      entry_[k] = _mm256_load_ps(t.entry[k] + packetLanes * half);
      exit_[k] = _mm256_load_ps(t.exit[k] + packetLanes * half);
    }
    std::memcpy(near_, octantRowTable[negative].near, sizeof near_);
    std::memcpy(far_, octantRowTable[negative].far, sizeof far_);
    widen_ = _mm256_set1_ps(TraversalRay::slabWiden);
  }
  // The lanes' ranges (an empty one for a lane without a ray).
  void setRange(__m256 tmin, __m256 tmax) {
    lo_ = tmin;
    hi_ = tmax;
  }
  // Lanes entering the child whose planes are column[row * wideArity]
  // within their ranges.
  unsigned test(const float *column) const {
    __m256 dist;
    return avx2Slabs([column](int at) { return _mm256_broadcast_ss(column + at); }, near_, far_, inv_, entry_, exit_,
                     lo_, hi_, widen_, dist);
  }

private:
  __m256 inv_[3], entry_[3], exit_[3], widen_, lo_, hi_;
  int near_[3], far_[3]; // offsets of the planes' rows in WideNode::box, in floats
};

// The least and the greatest of eight lanes.
inline float laneLeast(__m256 v) {
  const __m128 h = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  const __m128 q = _mm_min_ps(h, _mm_movehl_ps(h, h));
  return _mm_cvtss_f32(_mm_min_ss(q, _mm_movehdup_ps(q)));
}
inline float laneGreatest(__m256 v) {
  const __m128 h = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  const __m128 q = _mm_max_ps(h, _mm_movehl_ps(h, h));
  return _mm_cvtss_f32(_mm_max_ss(q, _mm_movehdup_ps(q)));
}

// One box test of a node's eight children for a whole packet of one octant:
// each slab distance bounded over the packet's rays by interval arithmetic
// on the rays' own terms (1 / d within [invLo, invHi], the entry term at most
// entryHi, the exit term at least exitLo, the ranges within [lo, hi]). Each
// bound is the rays' own fused operation at an end of an interval, and
// rounding keeps order, so that a child any ray's own test (PacketBoxes,
// Avx2Boxes) enters within its range, the frustum enters too.
class PacketFrustum {
public:
  // Of terms that are all finite, the rays all of the octant `negative`.
  PacketFrustum(const PacketTerms &t, unsigned negative) {
    for (int k = 0; k < 3; k++) {
      const __m256 inv0 = t.lanes(t.inv[k], 0), inv1 = t.lanes(t.inv[k], 1);
      invLo_[k] = _mm256_set1_ps(laneLeast(_mm256_min_ps(inv0, inv1)));
      invHi_[k] = _mm256_set1_ps(laneGreatest(_mm256_max_ps(inv0, inv1)));
      entryHi_[k] = _mm256_set1_ps(laneGreatest(_mm256_max_ps(t.lanes(t.entry[k], 0), t.lanes(t.entry[k], 1))));
      exitLo_[k] = _mm256_set1_ps(laneLeast(_mm256_min_ps(t.lanes(t.exit[k], 0), t.lanes(t.exit[k], 1))));
    }
    std::memcpy(near_, octantRowTable[negative].near, sizeof near_);
    std::memcpy(far_, octantRowTable[negative].far, sizeof far_);
    widen_ = _mm256_set1_ps(TraversalRay::slabWiden);
  }
  // The least of the rays' range starts and the greatest of their ends.
  void setRange(float lo, float hi) {
    lo_ = _mm256_set1_ps(lo);
    hi_ = _mm256_set1_ps(hi);
  }
  // The children some ray may enter as bits, the least entry distance of
  // each in `dist`.
  unsigned test(const WideNode &n, float *dist) const {
    const float *b = &n.box[0][0];
    __m256 tn = lo_, tf = hi_;
    for (int k = 0; k < 3; k++) {
      const __m256 bn = _mm256_load_ps(b + near_[k]), bf = _mm256_load_ps(b + far_[k]);
      tn = _mm256_max_ps(tn, _mm256_min_ps(_mm256_fmsub_ps(bn, invLo_[k], entryHi_[k]),
                                           _mm256_fmsub_ps(bn, invHi_[k], entryHi_[k])));
      tf = _mm256_min_ps(tf, _mm256_max_ps(_mm256_fmsub_ps(bf, invLo_[k], exitLo_[k]),
                                           _mm256_fmsub_ps(bf, invHi_[k], exitLo_[k])));
    }
    _mm256_store_ps(dist, tn);
    return unsigned(_mm256_movemask_ps(_mm256_cmp_ps(tn, _mm256_mul_ps(tf, widen_), _CMP_LE_OQ)));
  }

private:
  __m256 invLo_[3], invHi_[3], entryHi_[3], exitLo_[3], widen_, lo_, hi_;
  int near_[3], far_[3];
};

// Front-to-back walk of `bvh` by up to frustumLanes rays of one octant
// (rays[i] the ray of lane i for the lanes of `lanes`, tr[i] its traversal
// form). A node's children are tested by the packet's frustum alone and
// visited nearest first; a leaf the frustum reaches is tested by each ray's
// own box test, and leaf(i, first, count) tests it for each ray that enters
// it, answering a WalkStep. A ray tests every leaf its own walk could reach,
// so that it finds the same first hit; a ray's range is reread when it got
// shorter, and a ray that is done (walkStop) leaves the walk. `fetch` asks
// for a leaf's lines as a leaf test's prefetch does (prefetchChild). False,
// with nothing done, where the frustum cannot be made (the rays are then
// walked one at a time).
template <class Leaf, class Fetch>
inline bool walkFrustumAvx2(const WideBvh &bvh, RayHit *const *rays, const TraversalRay *const *tr, unsigned lanes,
                            unsigned negative, Leaf &&leaf, const Fetch &fetch) {
  if (bvh.empty() || lanes == 0) return true;
  const PacketTerms terms(tr, lanes);
  if (!terms.finite) return false;
  alignas(32) float lo[frustumLanes], hi[frustumLanes];
  for (int i = 0; i < frustumLanes; i += packetLanes) {
    _mm256_store_ps(lo + i, _mm256_set1_ps(INFINITY));
    _mm256_store_ps(hi + i, _mm256_set1_ps(-INFINITY));
  }
  for (unsigned m = lanes; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    float a, b;
    segmentOf(*rays[i], a, b);
    if (!(a <= b)) {
      lanes &= ~(1u << i);
      continue;
    }
    lo[i] = a;
    hi[i] = b;
  }
  if (lanes == 0) return true;
  PacketFrustum frustum(terms, negative);
  // The second half only where the packet has rays there.
  const bool second = terms.halves == 2;
  PacketBoxes halves[2] = {PacketBoxes(terms, 0, negative), PacketBoxes(terms, second ? 1 : 0, negative)};
  const float loLeast = laneLeast(_mm256_min_ps(_mm256_load_ps(lo), _mm256_load_ps(lo + packetLanes)));
  float farthest = 0.0f;
  const auto setRanges = [&] {
    const __m256 h0 = _mm256_load_ps(hi), h1 = _mm256_load_ps(hi + packetLanes);
    halves[0].setRange(_mm256_load_ps(lo), h0);
    if (second) halves[1].setRange(_mm256_load_ps(lo + packetLanes), h1);
    const float hiMost = laneGreatest(_mm256_max_ps(h0, h1));
    frustum.setRange(loLeast, hiMost);
    // As forgiving on the way back as the box test that pushed the entries.
    farthest = hiMost * TraversalRay::slabWiden;
  };
  setRanges();
  const WideNode *nodes = bvh.nodes.data();
  uint64_t refs[wideStackSize];
  float dists[wideStackSize];
  // The planes of a child waiting on the stack (its column of its parent's
  // boxes), for the rays' own tests when it is a leaf.
  const float *columns[wideStackSize];
  int sp = 0;
  uint64_t cur = bvh.root;
  const float *column = nullptr;
  for (;;) {
    while (!WideRef::isLeaf(cur)) {
      const WideNode &n = nodes[cur];
      alignas(32) float d[wideArity];
      unsigned mask = frustum.test(n, d);
      if (mask == 0) goto pop;
      const float *b = &n.box[0][0];
      const int only = __builtin_ctz(mask);
      if ((mask & (mask - 1)) == 0) {
        cur = n.child[only];
        column = b + only;
        continue;
      }
      // All onto the stack, farthest first, their lines fetched while the
      // walk goes on with the nearest, which ends up on top.
      int top = sp;
      do {
        const int i = __builtin_ctz(mask);
        mask &= mask - 1;
        prefetchChild(nodes, n.child[i], fetch);
        const float di = d[i];
        int j = top++;
        while (j > sp && dists[j - 1] < di) {
          dists[j] = dists[j - 1];
          refs[j] = refs[j - 1];
          columns[j] = columns[j - 1];
          j--;
        }
        dists[j] = di;
        refs[j] = n.child[i];
        columns[j] = b + i;
      } while (mask);
      sp = top - 1;
      cur = refs[sp];
      column = columns[sp];
    }
    {
      unsigned enter = 0;
      if (lanes & 0xFFu) enter = halves[0].test(column);
      if (lanes >> packetLanes) enter |= halves[1].test(column) << packetLanes;
      enter &= lanes;
      bool shortened = false;
      for (; enter; enter &= enter - 1) {
        const int i = __builtin_ctz(enter);
        const int step = leaf(i, WideRef::first(cur), WideRef::count(cur));
        if (step == walkStop) {
          lanes &= ~(1u << i);
          hi[i] = -INFINITY;
          shortened = true;
        } else if (step == walkShortened) {
          float a, b;
          segmentOf(*rays[i], a, b);
          hi[i] = b;
          shortened = true;
        }
      }
      if (lanes == 0) return true;
      if (shortened) setRanges();
    }
  pop:
    for (;;) {
      if (sp == 0) return true;
      --sp;
      if (dists[sp] <= farthest) {
        cur = refs[sp];
        column = columns[sp];
        break;
      }
    }
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

} // namespace LUtils
