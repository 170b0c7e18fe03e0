// The walk of a WideBvh by a packet of up to eight rays at once (AVX2): each
// child box against all the packet's rays, lane by ray, so that a node is
// read once for the packet and its traversal work is shared; each ray then
// tests the leaves it reaches with its own leaf test.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "core/src/raytrace/wide_traversal.h"

namespace LUtils {

// Rays a packet holds: one AVX2 lane each.
constexpr int packetLanes = 8;

// Clang keeps to its own form of the target switch and ignores GCC's.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// The packet's rays as the box test reads them, with Avx2Boxes' slab
// distances (b / d - o / d, the rounding of o / d allowed for) in the lanes.
// All rays run down the same axes (one octant of directions), so that they
// read the same rows of a node. A lane without a ray has an empty range.
class PacketBoxes {
public:
  // rays[i] for the lanes of `lanes`; every one has the octant `negative`.
  PacketBoxes(const TraversalRay *const *rays, unsigned lanes, unsigned negative) {
    alignas(32) float inv[3][packetLanes], entry[3][packetLanes], exit[3][packetLanes];
    for (int i = 0; i < packetLanes; i++) {
      const TraversalRay *r = (lanes >> i) & 1 ? rays[i] : nullptr;
      for (int k = 0; k < 3; k++) {
        const float v = r ? r->inv[k] : 1.0f, oi = r ? r->org[k] * v : 0.0f;
        const float slack = std::fabs(oi) * 0x1p-22f;
        inv[k][i] = v;
        entry[k][i] = oi + slack;
        exit[k][i] = oi - slack;
      }
    }
    for (int k = 0; k < 3; k++) {
      inv_[k] = _mm256_load_ps(inv[k]);
      entry_[k] = _mm256_load_ps(entry[k]);
      exit_[k] = _mm256_load_ps(exit[k]);
      const int n = int(negative >> k) & 1;
      near_[k] = (k + 3 * n) * wideArity;
      far_[k] = (3 + k - 3 * n) * wideArity;
    }
    widen_ = _mm256_set1_ps(TraversalRay::slabWiden);
  }
  // The lanes' ranges (an empty one for a lane without a ray).
  void setRange(__m256 tmin, __m256 tmax) {
    lo_ = tmin;
    hi_ = tmax;
  }
  // Lanes entering child `c` of n within their ranges, with their entry
  // distances in `dist`.
  unsigned test(const WideNode &n, int c, __m256 &dist) const {
    const float *b = &n.box[0][0] + c;
    return avx2Slabs([b](int at) { return _mm256_broadcast_ss(b + at); }, near_, far_, inv_, entry_, exit_, lo_, hi_,
                     widen_, dist);
  }

private:
  __m256 inv_[3], entry_[3], exit_[3], widen_, lo_, hi_;
  int near_[3], far_[3]; // offsets of the planes' rows in WideNode::box, in floats
};

// Front-to-back walk of `bvh` by the rays of `lanes` (rays[i] the ray of
// lane i, tr[i] its traversal form, all of one octant). leaf(i, first,
// count) tests a leaf for ray i and answers a WalkStep; a ray's range is
// reread when it got shorter, and a ray that is done (walkStop) leaves the
// walk. Children are visited in the order of the entry distances of the
// first live ray, nearest first; `fetch` asks for a leaf's lines as a
// leaf test's prefetch does (prefetchChild).
template <class Leaf, class Fetch>
inline void walkPacketAvx2(const WideBvh &bvh, RayHit *const *rays, const TraversalRay *const *tr, unsigned lanes,
                           unsigned negative, Leaf &&leaf, const Fetch &fetch) {
  if (bvh.empty() || lanes == 0) return;
  alignas(32) float lo[packetLanes], hi[packetLanes];
  for (int i = 0; i < packetLanes; i++) {
    lo[i] = INFINITY;
    hi[i] = -INFINITY;
    if (!((lanes >> i) & 1)) continue;
    float a, b;
    segmentOf(*rays[i], a, b);
    if (!(a <= b)) {
      lanes &= ~(1u << i);
      continue;
    }
    lo[i] = a;
    hi[i] = b;
  }
  if (lanes == 0) return;
  PacketBoxes boxes(tr, lanes, negative);
  boxes.setRange(_mm256_load_ps(lo), _mm256_load_ps(hi));
  const __m256 widen = _mm256_set1_ps(TraversalRay::slabWiden);
  // As forgiving on the way back as the box test that pushed the entries.
  __m256 farthest = _mm256_mul_ps(_mm256_load_ps(hi), widen);
  const WideNode *nodes = bvh.nodes.data();
  // Each node pushes at most its eight children and the walk goes on with
  // the top one: seven more per level of the tree.
  constexpr int stackSize = 7 * wideMaxDepth + 8;
  uint64_t refs[stackSize];
  unsigned masks[stackSize];
  alignas(32) float dists[stackSize][packetLanes];
  int sp = 0;
  refs[0] = bvh.root;
  masks[0] = lanes;
  _mm256_store_ps(dists[0], _mm256_set1_ps(-INFINITY));
  sp = 1;
  while (sp > 0) {
    --sp;
    const uint64_t cur = refs[sp];
    unsigned live = masks[sp] & lanes &
                    unsigned(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_load_ps(dists[sp]), farthest, _CMP_LE_OQ)));
    if (live == 0) continue;
    if (WideRef::isLeaf(cur)) {
      bool shortened = false;
      for (unsigned m = live; m; m &= m - 1) {
        const int i = __builtin_ctz(m);
        const int step = leaf(i, WideRef::first(cur), WideRef::count(cur));
        if (step == walkStop) {
          lanes &= ~(1u << i);
        } else if (step == walkShortened) {
          float a, b;
          segmentOf(*rays[i], a, b);
          hi[i] = b;
          shortened = true;
        }
      }
      if (lanes == 0) return;
      if (shortened) {
        boxes.setRange(_mm256_load_ps(lo), _mm256_load_ps(hi));
        farthest = _mm256_mul_ps(_mm256_load_ps(hi), widen);
      }
      continue;
    }
    const WideNode &n = nodes[cur];
    // The children some live ray enters, ordered by the entry distance of
    // the first live ray: farthest pushed first.
    uint64_t kidRef[wideArity];
    unsigned kidMask[wideArity];
    float kidKey[wideArity];
    __m256 kidDist[wideArity];
    int kids = 0;
    for (int c = 0; c < wideArity; c++) {
      const uint64_t ref = n.child[c];
      // A node's lanes fill from the first: an empty one ends them.
      if (WideRef::isLeaf(ref) && WideRef::count(ref) == 0) break;
      __m256 d;
      const unsigned hit = boxes.test(n, c, d) & live;
      if (hit == 0) continue;
      alignas(32) float dl[packetLanes];
      _mm256_store_ps(dl, d);
      int j = kids++;
      const float key = dl[__builtin_ctz(live)];
      while (j > 0 && kidKey[j - 1] < key) {
        kidRef[j] = kidRef[j - 1];
        kidMask[j] = kidMask[j - 1];
        kidKey[j] = kidKey[j - 1];
        kidDist[j] = kidDist[j - 1];
        j--;
      }
      kidRef[j] = ref;
      kidMask[j] = hit;
      kidKey[j] = key;
      kidDist[j] = d;
    }
    // Those waiting on the stack are fetched while the walk goes on.
    for (int j = 0; j + 1 < kids; j++) prefetchChild(nodes, kidRef[j], fetch);
    for (int j = 0; j < kids; j++) {
      refs[sp] = kidRef[j];
      masks[sp] = kidMask[j];
      _mm256_store_ps(dists[sp], kidDist[j]);
      sp++;
    }
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

} // namespace LUtils
