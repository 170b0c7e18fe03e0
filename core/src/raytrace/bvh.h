// Bvh: the flat bounding-volume hierarchy every set of the ray server uses, and
// the ray form its traversal reads (reciprocal directions, robust slab test).
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "lumo/geometry/boxes.h"
#include "lumo/geometry/ray_hit.h"

namespace LUtils {

// A node: its box and either two children (the first at `index`, the second
// right after it) or a leaf of `count` item references starting at `index`.
struct BvhNode {
  float bmin[3];
  float bmax[3];
  uint32_t index;
  uint32_t countAxis;  // count << 2 | split axis; count 0 marks an inner node

  bool isLeaf() const { return (countAxis >> 2) != 0; }
  uint32_t count() const { return countAxis >> 2; }
  int axis() const { return int(countAxis & 3); }
};

// Node 0 is the root; `items` lists, leaf by leaf, the indices of the items the
// tree was built over (an item split across leaves appears in each of them).
struct Bvh {
  std::vector<BvhNode> nodes;
  std::vector<uint32_t> items;
  StaticBox bounds;
  int depth = 0;

  Bvh() { bounds.makeEmpty(); }
  bool empty() const { return nodes.empty(); }
  uint64_t bytes() const { return nodes.capacity() * sizeof(BvhNode) + items.capacity() * sizeof(uint32_t); }
  void clear() {
    nodes.clear();
    nodes.shrink_to_fit();
    items.clear();
    items.shrink_to_fit();
    bounds.makeEmpty();
    depth = 0;
  }
};

// The ray as the slab test reads it. Reciprocal directions are clamped to
// +-1e18 with the direction's sign bit, so zero components give no NaN.
struct TraversalRay {
  float org[3];
  float inv[3];
  int neg[3];

  explicit TraversalRay(const RayHit &r) {
    for (int k = 0; k < 3; k++) {
      float d = r.direction[k];
      org[k] = r.origin[k];
      float v = 1.0f / d;
      if (!(std::fabs(v) <= 1e18f)) v = std::copysign(1e18f, d);
      inv[k] = v;
      neg[k] = std::signbit(v) ? 1 : 0;
    }
  }
  // Entry distance of the box when the segment [tmin, tmax] overlaps it,
  // else a value above tmax. The far distance is widened by a few float
  // roundings so that hits on box faces are never culled.
  float slab(const float *bmin, const float *bmax, float tmin, float tmax) const {
    float tn = tmin, tf = tmax;
    for (int k = 0; k < 3; k++) {
      float a = (bmin[k] - org[k]) * inv[k];
      float b = (bmax[k] - org[k]) * inv[k];
      if (neg[k]) std::swap(a, b);
      tn = a > tn ? a : tn;
      tf = b < tf ? b : tf;
    }
    return tn <= tf * 1.0000004f ? tn : INFINITY;
  }
};

// Distance bounds of the ray's search range as floats for the slab test.
inline void segmentOf(const RayHit &r, float &tmin, float &tmax) {
  double lo = r.minDist < r.maxDist ? r.minDist : r.maxDist;
  double hi = r.minDist < r.maxDist ? r.maxDist : r.minDist;
  if (r.hitDist < hi) hi = r.hitDist;
  tmin = float(lo);
  tmax = float(hi);
}

// Front-to-back walk. leaf(first, count) tests the leaf's items and returns
// true when it shortened the ray (its hitDist); `ray` is reread then.
template <class LeafFn>
inline void traverseBvh(const Bvh &bvh, const RayHit &ray, const TraversalRay &tr, LeafFn &&leaf) {
  if (bvh.nodes.empty()) return;
  float tmin, tmax;
  segmentOf(ray, tmin, tmax);
  if (!(tmin <= tmax)) return;
  const BvhNode *nodes = bvh.nodes.data();
  struct Entry {
    uint32_t node;
    float t;
  };
  Entry stack[128];
  int sp = 0;
  if (tr.slab(nodes[0].bmin, nodes[0].bmax, tmin, tmax) > tmax) return;
  uint32_t cur = 0;
  for (;;) {
    const BvhNode &n = nodes[cur];
    if (n.isLeaf()) {
      if (leaf(n.index, n.count())) segmentOf(ray, tmin, tmax);
    } else {
      uint32_t c0 = n.index, c1 = n.index + 1;
      float t0 = tr.slab(nodes[c0].bmin, nodes[c0].bmax, tmin, tmax);
      float t1 = tr.slab(nodes[c1].bmin, nodes[c1].bmax, tmin, tmax);
      if (t0 <= tmax && t1 <= tmax) {
        if (t1 < t0) {
          std::swap(c0, c1);
          std::swap(t0, t1);
        }
        if (sp < 128) stack[sp++] = Entry{c1, t1};
        cur = c0;
        continue;
      }
      if (t0 <= tmax) {
        cur = c0;
        continue;
      }
      if (t1 <= tmax) {
        cur = c1;
        continue;
      }
    }
    for (;;) {
      if (sp == 0) return;
      Entry e = stack[--sp];
      if (e.t <= tmax) {
        cur = e.node;
        break;
      }
    }
  }
}

} // namespace LUtils
