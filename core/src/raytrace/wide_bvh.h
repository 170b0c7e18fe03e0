// WideBvh: the eight-wide bounding-volume hierarchy of every store of the ray
// server: the boxes of a node's children side by side as SIMD lanes, leaves
// as runs of items in the store's own order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/src/raytrace/store_arrays.h"
#include "lumo/geometry/boxes.h"

namespace LUtils {

constexpr int wideArity = 8;

// box[axis][lane] is the lower bound, box[3 + axis][lane] the upper bound of
// child `lane` on that axis. An unused lane has lower bounds +inf and upper
// bounds -inf, which no slab test enters.
struct alignas(64) WideNode {
  float box[6][wideArity];
  uint64_t child[wideArity];
};

// A child (or root) reference: the index of an inner node, or, with the top
// bit set, a leaf of `count` items starting at `first`.
struct WideRef {
  static constexpr uint64_t leafBit = uint64_t(1) << 63;
  static uint64_t leaf(uint32_t first, uint32_t count) { return leafBit | uint64_t(count) << 32 | first; }
  static bool isLeaf(uint64_t ref) { return (ref & leafBit) != 0; }
  static uint32_t first(uint64_t ref) { return uint32_t(ref); }
  static uint32_t count(uint64_t ref) { return uint32_t(ref >> 32) & 0x7FFFFFFFu; }
};

// Built once by buildWideBvh, then read by any number of threads. `bounds`
// is the box of everything in the tree. The root of a tree with anything in
// it is an inner node.
struct WideBvh {
  StoreVector<WideNode> nodes;
  uint64_t root = WideRef::leaf(0, 0);
  StaticBox bounds;

  WideBvh() { bounds.makeEmpty(); }
  bool empty() const { return WideRef::isLeaf(root); }
  uint64_t bytes() const { return nodes.capacity() * sizeof(WideNode); }
  void clear() {
    StoreVector<WideNode>().swap(nodes);
    root = WideRef::leaf(0, 0);
    bounds.makeEmpty();
  }
};

} // namespace LUtils
