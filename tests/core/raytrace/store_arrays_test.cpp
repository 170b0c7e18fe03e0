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
    void *p = allocateStore(bytes, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (2 * MB), 0u) << bytes;
    std::memset(p, 0x5a, bytes);
    freeStore(p);
  }
  void *small = allocateStore(100, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 64, 0u);
  freeStore(small);
  freeStore(nullptr);
}

TEST(StoreMemory, FreedLargeBlocksGoOnlyToRequestsTheyFit) {
  if (!keepsFreedStores()) GTEST_SKIP() << "freed blocks are not kept in this build";
  void *p = allocateStore(10 * MB, 64);
  freeStore(p);
  // Under half its size, or over it: not this block.
  const struct {
    size_t bytes;
    bool same;
  } cases[] = {{4 * MB, false}, {12 * MB, false}, {10 * MB, true}, {9 * MB + 1, true}};
  for (const auto &c : cases) {
    void *q = allocateStore(c.bytes, 64);
    std::memset(q, 1, c.bytes);
    if (c.same) EXPECT_EQ(q, p) << c.bytes;
    else EXPECT_NE(q, p) << c.bytes;
    freeStore(q);
    // The block asked for last is the one kept last.
    if (!c.same) {
      void *again = allocateStore(10 * MB, 64);
      EXPECT_EQ(again, p) << c.bytes;
      freeStore(again);
    }
  }
}
