// parallelChunks: every item done once in the fixed chunks whatever the
// thread count, the calling thread alone without a manager, the first
// failure rethrown after the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "utils/threads/parallel_chunks.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;

// Runs parallelChunks with bodies that record what they were given, then compares the records with
// chunks worked out by hand. Bodies may run on several threads at once, so shared records are
// atomic or locked, except where the calling thread does all the work. Each thread manager is
// deleted only after the calls that use it have returned.
TEST(ParallelChunks, EveryItemOnceInTheSameChunksOnAnyThreadCount) {
  ThreadManager *tm = newThreadManager();
  struct Case {
    size_t count, grain;
  } cases[] = {{0, 5}, {1, 5}, {5, 5}, {6, 5}, {1000, 7}, {1000, 0}, {4096, 4096}};
  for (const Case &c : cases)
    for (int threads : {0, 1, 2, 5, 16}) {
      std::vector<std::atomic<int>> hits(c.count);
      std::mutex lock;
      std::set<std::pair<size_t, size_t>> chunks;
      // Zero threads in the table stands for a call without a manager.
      parallelChunks(threads ? tm : nullptr, threads, c.count, c.grain, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; i++) hits[i]++;
        std::lock_guard<std::mutex> g(lock);
        chunks.insert({b, e});
      });
      int wrong = 0;
      for (auto &h : hits) wrong += h.load() != 1;
      EXPECT_EQ(wrong, 0) << c.count << " " << c.grain << " " << threads;
      // A grain of 0 acts as 1, giving 1000 chunks of one item.
      const size_t grain = c.grain ? c.grain : 1;
      std::set<std::pair<size_t, size_t>> expected;
      // The last chunk is cut at the count: 1000 items by 7 end with 994 to 1000.
      for (size_t b = 0; b < c.count; b += grain) expected.insert({b, std::min(c.count, b + grain)});
      EXPECT_EQ(chunks, expected) << c.count << " " << c.grain << " " << threads;
    }
  deleteThreadManager(tm);
}

TEST(ParallelChunks, WithoutAManagerTheCallingThreadDoesAll) {
  const std::thread::id self = std::this_thread::get_id();
  // Plain integers are enough, as no other thread should run the body.
  int others = 0, calls = 0;
  parallelChunks(nullptr, 8, 100, 10, [&](size_t, size_t) {
    others += std::this_thread::get_id() != self;
    calls++;
  });
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(others, 0);
}

TEST(ParallelChunks, AFailureIsRethrownOnceTheOtherChunksAreDone) {
  ThreadManager *tm = newThreadManager();
  std::atomic<int> running{0}, after{0};
  EXPECT_THROW(parallelChunks(tm, 4, 64, 1,
                              [&](size_t b, size_t) {
                                running++;
                                // With a grain of 1 the start is the chunk's number, so exactly
                                // one of the 64 throws, before its decrement.
                                if (b == 3) throw std::runtime_error("chunk 3");
                                running--;
                              }),
               std::runtime_error);
  // The failing chunk alone is left counted: no body still runs.
  after = running.load();
  EXPECT_EQ(after.load(), 1);
  deleteThreadManager(tm);
}
