// The node pool.
#include "plugins/rtengine/RTEngine/tree/sd_tree_node.h"

#include <cstdlib>
#include <new>

namespace LUtils {
inline namespace RTEngineTree {

namespace {
constexpr size_t kNodeAlign = 16;
} // namespace

// Hands out n consecutive nodes from the last block. A pair never straddles two blocks, because
// the caller steps from *first to the second node by pointer. With one block and 19999 nodes used,
// a request for 2 opens a second block and returns index 20000; slot 19999 stays unused and is not
// counted in taken.
uint32_t SDNodePool::take(int n, SDTreeNode **first) {
  SectionGuard<SpinCriticalSection> guard(lock);
  if (usedInLast + uint32_t(n) > kBlockNodes) {
    if (uint64_t(blocks.size() + 1) * kBlockNodes > kMaxNodes) throw "[_SequenceBlock] Could not allocate memory";
    // Growing the vector first means the push_back below cannot throw and leak the new block.
    blocks.reserve(blocks.size() + 1);
    auto *block = static_cast<SDTreeNode *>(std::aligned_alloc(kNodeAlign, kBlockNodes * sizeof(SDTreeNode)));
    if (!block) throw "[_SequenceBlock] Could not allocate memory";
    for (uint32_t i = 0; i < kBlockNodes; ++i) new (&block[i]) SDTreeNode();
    blocks.push_back(block);
    usedInLast = 0;
  }
  const uint32_t index = uint32_t(blocks.size() - 1) * kBlockNodes + usedInLast;
  *first = blocks.back() + usedInLast;
  usedInLast += uint32_t(n);
  taken += uint32_t(n);
  return index;
}

void SDNodePool::clear() {
  SectionGuard<SpinCriticalSection> guard(lock);
  for (SDTreeNode *b : blocks) std::free(b);
  blocks.clear();
  // A full count with no blocks makes the next take allocate before it reads blocks.back().
  usedInLast = kBlockNodes;
  taken = 0;
}

uint64_t SDNodePool::memoryUsage() {
  SectionGuard<SpinCriticalSection> guard(lock);
  return uint64_t(blocks.size()) * (uint64_t(kBlockNodes) * sizeof(SDTreeNode) + sizeof(SDTreeNode *));
}

} // namespace RTEngineTree
} // namespace LUtils
