// SDTreeNode and SDNodePool: the nodes of the engine's triangle tree (two
// 32-bit words each) and the pool they are taken from.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/rtengine/RTEngine/tree/sd_tree_fwd.h"
#include "utils/threads/locks.h"

namespace LUtils {
inline namespace RTEngineTree {

// Inner node: word 0 the split position (float bits), word 1 the pool index
// of the first child times 4 with the axis (0..2) in the two low bits; the
// second child follows the first in the pool. Leaf: word 0 the face count,
// word 1 the index of its first entry in the leaf face array times 4, plus 3.
// The empty leaf is {0, 3}. Indices, never addresses, so that a node keeps
// its two 32-bit words on every platform.
struct SDTreeNode {
  uint32_t word0 = 0;
  uint32_t word1 = 3;

  bool isLeaf() const { return (word1 & 3) == 3; }
  int axis() const { return int(word1 & 3); }
  // First child (inner) or first leaf entry (leaf).
  uint32_t index() const { return word1 >> 2; }
  uint32_t faceCount() const { return word0; }
  float split() const {
    float s;
    std::memcpy(&s, &word0, sizeof s);
    return s;
  }
  void makeEmptyLeaf() {
    word0 = 0;
    word1 = 3;
  }
  void makeLeaf(uint32_t first, uint32_t count) {
    word0 = count;
    word1 = first * 4 + 3;
  }
  void makeInner(int axis, float position, uint32_t firstChild) {
    std::memcpy(&word0, &position, sizeof word0);
    word1 = firstChild * 4 | uint32_t(axis);
  }
};

// Blocks of kBlockNodes nodes (16-byte aligned), every node an empty leaf
// when its block is made. Nodes never move. take may be called from several
// build threads (one lock); at() is for readers of a finished tree.
class SDNodePool {
public:
  static constexpr uint32_t kBlockNodes = 20000;
  // Indices times 4 must fit word 1.
  static constexpr uint32_t kMaxNodes = 1u << 30;

  SDNodePool() = default;
  ~SDNodePool() { clear(); }
  SDNodePool(const SDNodePool &) = delete;
  SDNodePool &operator=(const SDNodePool &) = delete;

  // n (1 or 2) consecutive nodes: their first index, the first in *first.
  // A block that cannot be allocated throws the text
  // "[_SequenceBlock] Could not allocate memory".
  uint32_t take(int n, SDTreeNode **first);
  SDTreeNode *at(uint32_t index) const { return blocks[index / kBlockNodes] + index % kBlockNodes; }
  // Nodes taken.
  uint32_t count() const { return taken; }
  void clear();
  // Block arrays and their headers, under the lock.
  uint64_t memoryUsage();

private:
  SpinCriticalSection lock;
  std::vector<SDTreeNode *> blocks;
  uint32_t usedInLast = kBlockNodes;
  uint32_t taken = 0;
};

} // namespace RTEngineTree
} // namespace LUtils
