// The block-sequence operations the tree stores and build pools rely on:
// contiguous runs, last-in-first-out removal, reset with kept blocks, and a
// store filled by several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "utils/memory/sequence.h"

using namespace LUtils;

TEST(SequencePool, NewElementsAreContiguousAndMayOutgrowTheBlock) {
  SizedSequence<int> seq(4);
  int *a = seq.newElements(3);
  int *b = seq.newElements(2); // no room for 2 behind a: a new block
  int *c = seq.newElements(9); // a block of 9
  int *d = seq.newElement();   // behind c's block: a new block of 4
  for (int i = 0; i < 3; i++) a[i] = i;
  for (int i = 0; i < 2; i++) b[i] = 10 + i;
  for (int i = 0; i < 9; i++) c[i] = 20 + i;
  *d = 99;
  EXPECT_EQ(seq.count(), 15);
  EXPECT_EQ(seq.memoryUsage(), (4 + 4 + 9 + 4) * sizeof(int) + 4 * sizeof(_SequenceBlock<int>));
  std::vector<int> all;
  seq.rewind();
  while (int *p = seq.next()) all.push_back(*p);
  std::vector<int> expected = {0, 1, 2, 10, 11, 20, 21, 22, 23, 24, 25, 26, 27, 28, 99};
  EXPECT_EQ(all, expected);
}

TEST(SequencePool, PopLastWalksBackAcrossBlocks) {
  SizedSequence<int> seq(2);
  for (int i = 0; i < 5; i++) *seq.append() = i;
  int v = -1;
  std::vector<int> popped;
  while (seq.popLast(&v)) popped.push_back(v);
  EXPECT_EQ(popped, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(seq.count(), 0);
  EXPECT_FALSE(seq.popLast(&v));
  // Refilled after popping, the same slots come back in order.
  for (int i = 0; i < 3; i++) *seq.append() = 10 + i;
  seq.rewind();
  for (int i = 0; i < 3; i++) EXPECT_EQ(*seq.next(), 10 + i);
  EXPECT_EQ(seq.next(), nullptr);
}

TEST(SequencePool, ResetKeepsBlocksForTheNextJob) {
  SizedSequence<int> seq(3);
  std::vector<int *> first;
  for (int i = 0; i < 7; i++) first.push_back(seq.append());
  uint64_t bytes = seq.memoryUsage();
  seq.reset();
  EXPECT_EQ(seq.count(), 0);
  seq.rewind();
  EXPECT_EQ(seq.next(), nullptr);
  for (int i = 0; i < 7; i++) EXPECT_EQ(seq.append(), first[size_t(i)]) << i;
  EXPECT_EQ(seq.memoryUsage(), bytes);
  // A run that does not fit any kept block goes behind the last one.
  seq.reset();
  int *run = seq.newElements(5);
  for (int i = 0; i < 5; i++) run[i] = i;
  EXPECT_EQ(seq.memoryUsage(), bytes + 5 * sizeof(int) + sizeof(_SequenceBlock<int>));
  seq.clear();
  EXPECT_EQ(seq.memoryUsage(), 0u);
}

TEST(SequencePool, CursorReadsAndRewritesInPlace) {
  SizedSequence<int> seq(3);
  for (int i = 0; i < 8; i++) *seq.append() = i;
  // Keep the even values at the front, as the tree's partition does.
  auto reader = seq.cursor(), writer = seq.cursor();
  int kept = 0;
  for (int i = 0; i < 8; i++) {
    int v = *reader.next();
    if (v % 2 == 0) *writer.next() = v, kept++;
  }
  auto check = seq.cursor();
  for (int i = 0; i < kept; i++) EXPECT_EQ(*check.next(), 2 * i);
}

TEST(SequencePool, ThreadsShareAStoreThroughNewElements) {
  SizedSequence<int> seq(100);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++)
    threads.emplace_back([&seq, t] {
      for (int i = 0; i < 1000; i++) {
        if (i % 10 == 0) {
          int *run = seq.newElements(3);
          for (int k = 0; k < 3; k++) run[k] = t;
        } else {
          *seq.newElement() = t;
        }
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(seq.count(), 8 * (900 + 300));
  int seen = 0;
  seq.rewind();
  while (int *p = seq.next()) {
    EXPECT_GE(*p, 0);
    EXPECT_LT(*p, 8);
    seen++;
  }
  EXPECT_EQ(seen, seq.count());
}
