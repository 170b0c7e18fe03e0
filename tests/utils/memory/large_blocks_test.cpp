// Large blocks: every size and alignment honoured, huge-page boundaries from
// 2 MB, and the tables whose arrays become large blocks keeping their
// elements as they grow past that size and shrink back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "utils/containers/table.h"
#include "utils/memory/large_blocks.h"

using namespace LUtils;

namespace {

constexpr size_t MB = size_t(1) << 20;

uintptr_t address(const void *p) { return reinterpret_cast<uintptr_t>(p); }

} // namespace

TEST(LargeBlocks, EverySizeAndAlignmentIsHonouredAndWritable) {
  const struct {
    size_t bytes, alignment, boundary;
  } cases[] = {{0, 1, 16},        {1, 16, 16},           {100, 64, 64},          {5000, 4096, 4096},
               {2 * MB - 1, 128, 128}, {2 * MB, 64, 2 * MB}, {2 * MB + 1, 4096, 2 * MB}, {7 * MB + 3, 64, 2 * MB}};
  for (const auto &c : cases) {
    // Twice: a second request of a size may get the block the first freed.
    for (int round = 0; round < 2; round++) {
      void *p = allocateLargeBlock(c.bytes, c.alignment);
      ASSERT_NE(p, nullptr) << c.bytes;
      EXPECT_EQ(address(p) % c.boundary, 0u) << c.bytes << " bytes at " << c.alignment;
      std::memset(p, 0x5a, c.bytes);
      freeLargeBlock(p);
    }
  }
  freeLargeBlock(nullptr);
}

TEST(LargeBlocks, TablesKeepTheirElementsAcrossTheLargeSize) {
  // Ints: small, then large (2 MB is 524 288 ints), then larger; each growth
  // copies the elements over.
  Table<int> t(1000);
  int filled = 0;
  for (int n : {1000, 600000, 1500000, 2000000}) {
    t.setCount(n, true);
    for (int i = 0; i < filled; i++) ASSERT_EQ(t[i], 3 * i + 1) << "count " << n << " element " << i;
    for (int i = filled; i < n; i++) t[i] = 3 * i + 1;
    filled = n;
    if (size_t(n) * sizeof(int) >= largeBlockBytes) {
      EXPECT_EQ(address(t.data()) % (2 * MB), 0u) << n;
    }
  }
  // Shrinking keeps the array and its elements.
  t.setCount(10, true);
  t.setCount(1500000, true);
  // A copy of a large table is its own large array.
  t.setCount(1500000, true);
  Table<int> copy(t);
  EXPECT_NE(copy.data(), t.data());
  for (int i = 0; i < 1500000; i += 4099) EXPECT_EQ(copy[i], 3 * i + 1) << i;
  t.freeMem();
  EXPECT_EQ(copy[1499999], 3 * 1499999 + 1);
  // Elements with destructors stay in arrays of their own, whatever the size.
  Table<std::string> strings(1);
  strings.setCount(100000, true);
  strings[99999] = std::string(100, 'x');
  strings.setCount(200000, true);
  EXPECT_EQ(strings[99999], std::string(100, 'x'));
}
