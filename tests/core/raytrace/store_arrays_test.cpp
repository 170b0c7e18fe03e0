// The stores' memory: large blocks on huge-page boundaries, and freed large
// blocks handed out again only to requests they fit (at least half their
// size, at most their size).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/src/raytrace/store_arrays.h"

using namespace LUtils;

namespace {
constexpr size_t MB = size_t(1) << 20;
}

TEST(StoreMemory, LargeBlocksStartOnHugePagesAndAreWritable) {
  for (size_t bytes : {2 * MB, 2 * MB + 1, 7 * MB + 3}) {
    void *p = allocateLargeBlock(bytes, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (2 * MB), 0u) << bytes;
    std::memset(p, 0x5a, bytes);
    freeLargeBlock(p);
  }
  void *small = allocateLargeBlock(100, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 64, 0u);
  freeLargeBlock(small);
  freeLargeBlock(nullptr);
}

TEST(StoreMemory, FreedLargeBlocksGoOnlyToRequestsTheyFit) {
  if (!keepsFreedLargeBlocks()) GTEST_SKIP() << "freed blocks are not kept in this build";
  void *p = allocateLargeBlock(10 * MB, 64);
  freeLargeBlock(p);
  // Under half its size, or over it: not this block.
  const struct {
    size_t bytes;
    bool same;
  } cases[] = {{4 * MB, false}, {12 * MB, false}, {10 * MB, true}, {9 * MB + 1, true}};
  for (const auto &c : cases) {
    void *q = allocateLargeBlock(c.bytes, 64);
    std::memset(q, 1, c.bytes);
    if (c.same) EXPECT_EQ(q, p) << c.bytes;
    else EXPECT_NE(q, p) << c.bytes;
    freeLargeBlock(q);
    // The block asked for last is the one kept last.
    if (!c.same) {
      void *again = allocateLargeBlock(10 * MB, 64);
      EXPECT_EQ(again, p) << c.bytes;
      freeLargeBlock(again);
    }
  }
}
