// Sequence growth, iteration, failure, the 128-byte aligned allocator and
// allocation failures caught in each form.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "utils/memory/aligned_alloc.h"
#include "utils/memory/allocation_failure.h"
#include "utils/memory/sequence.h"

using namespace LUtils;

TEST(Sequence, GrowsByBlocksWithoutMovingElements) {
  Sequence<int> seq(10);
  std::vector<int *> slots;
  for (int i = 0; i < 11; i++) {
    slots.push_back(seq.append());
    *slots.back() = i;
  }
  EXPECT_EQ(seq.count(), 11);
  // The eleventh slot lies in a second block, not behind the tenth.
  EXPECT_NE(slots[10], slots[9] + 1);
  seq.rewind();
  for (int i = 0; i < 11; i++) {
    int *p = seq.next();
    ASSERT_EQ(p, slots[i]);
    EXPECT_EQ(*p, i);
  }
  EXPECT_EQ(seq.next(), nullptr);
}

TEST(Sequence, ClearEmptiesAndStartsAgain) {
  Sequence<int> seq(4);
  for (int i = 0; i < 9; i++) *seq.append() = i;
  seq.clear();
  EXPECT_EQ(seq.count(), 0);
  seq.rewind();
  EXPECT_EQ(seq.next(), nullptr);
  *seq.append() = 42;
  EXPECT_EQ(seq.count(), 1);
  EXPECT_EQ(seq.blockSize(), 4);
  seq.rewind();
  ASSERT_NE(seq.next(), nullptr);
  EXPECT_EQ(seq.next(), nullptr);
}

// An element whose array allocation can be made to fail, and that logs
// its destruction.
struct Fragile {
  static bool failNext;
  static std::string *log;
  int id = -1;
  ~Fragile() {
    if (log && id >= 0) *log += std::to_string(id);
  }
  static void *operator new[](size_t n, const std::nothrow_t &) noexcept {
    return failNext ? nullptr : ::operator new[](n, std::nothrow);
  }
  static void operator delete[](void *p) noexcept { ::operator delete[](p); }
};
bool Fragile::failNext = false;
std::string *Fragile::log = nullptr;

TEST(Sequence, FailedBlockThrowsAndLeavesSequenceUnchanged) {
  Sequence<Fragile> seq(2);
  seq.append()->id = 0;
  seq.append()->id = 1;
  Fragile::failNext = true;
  const char *caught = nullptr;
  try {
    seq.append();
  } catch (const char *text) {
    caught = text;
  }
  Fragile::failNext = false;
  ASSERT_NE(caught, nullptr);
  EXPECT_STREQ(caught, "[_SequenceBlock] Could not allocate memory");
  EXPECT_EQ(seq.count(), 2);
  seq.append()->id = 2;
  EXPECT_EQ(seq.count(), 3);
  seq.rewind();
  for (int i = 0; i < 3; i++) {
    Fragile *f = seq.next();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id, i);
  }
  EXPECT_EQ(seq.next(), nullptr);
}

TEST(Sequence, ClearDestroysEachBlockFromItsLastSlot) {
  std::string log;
  Fragile::log = &log;
  {
    Sequence<Fragile> seq(3);
    for (int i = 0; i < 5; i++) seq.append()->id = i;
  }
  Fragile::log = nullptr;
  // Block {0,1,2} then block {3,4,unused}, each last slot first.
  EXPECT_EQ(log, "21043");
}

TEST(AlignedAlloc, OffsetRuleLeavesRoomForThePointer) {
  for (uintptr_t a = 0; a < 128; a++) {
    size_t off = alignedOffset(a);
    EXPECT_GE(off, sizeof(void *)) << a;
    EXPECT_LE(off, 256u) << a; // inside the 256 spare bytes
    EXPECT_EQ((a + off) % 128, 0u) << a;
  }
}

TEST(AlignedAlloc, BlocksAreAlignedAndFreeClean) {
  for (size_t size = 0; size < 10000; size++) {
    void *p = alignedAlloc(size);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u) << size;
    memset(p, 0xAB, size); // the sanitizer tree catches a block that is too short
    alignedFree(p);
  }
  alignedFree(nullptr);
}

// Each form an allocator reports its failure in ends only the work that
// asked; other failures pass on.
TEST(WithinMemory, AllocationFailuresInEveryFormEndTheWork) {
  struct Case {
    const char *name;
    void (*work)();
    bool done;
    const char *why;
  } cases[] = {
      {"returns", [] {}, true, ""},
      {"runtime", [] { throw std::bad_alloc(); }, false, "not enough memory"},
      {"container", [] { std::vector<double>().reserve(size_t(-1) / 4); }, false, "a size larger than memory"},
      {"plug-in allocator", [] { throw "Memory allocation failure; 64 bytes requested"; }, false,
       "Memory allocation failure; 64 bytes requested"},
  };
  for (const Case &c : cases) {
    std::string why;
    EXPECT_EQ(withinMemory(c.work, &why), c.done) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  EXPECT_THROW(withinMemory([] { throw std::runtime_error("other"); }), std::runtime_error);
}
