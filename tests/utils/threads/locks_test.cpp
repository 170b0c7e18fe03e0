// Lock and event wrappers: mutual exclusion, re-entry, reset modes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "utils/threads/atomics.h"
#include "utils/threads/event.h"
#include "utils/threads/locks.h"

using namespace LUtils;

TEST(SpinCriticalSection, EightThreadsCountExactly) {
  // The threads start together, so the increments are contended from the
  // first: without exclusion a plain int loses most of them within a few
  // thousand. Twenty times the first thread holds the lock across a sleep
  // of 2 ms, past the spinning and the yielding, so that the others go on
  // to the later stages of enter() and take it there too, some blocked
  // (a million increments each blocked once or twice in all, and spent the
  // waiters' spins: up to 20 processor-seconds on a busy machine).
  constexpr int kThreads = 8, kEach = 20000, kLongHolds = 20;
  SpinCriticalSection lock;
  int counter = 0; // plain int: only the lock keeps the increments whole
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kEach; i++) {
        lock.enter();
        counter++;
        if (t == 0 && i % (kEach / kLongHolds) == kEach / kLongHolds / 2)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.leave();
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(counter, kThreads * kEach);
}

// Both lock kinds are recursive and exclude other threads until the last leave.
template <class Lock> void checkReentry() {
  Lock lock;
  lock.enter();
  lock.enter();
  EXPECT_NE(lock.tryEnter(), 0);
  auto otherTakes = [&] {
    int got = 0;
    std::thread([&] {
      got = lock.tryEnter();
      if (got) lock.leave();
    }).join();
    return got;
  };
  EXPECT_EQ(otherTakes(), 0);
  EXPECT_EQ(lock.leave(), 0);
  lock.leave();
  EXPECT_EQ(otherTakes(), 0);
  lock.leave();
  EXPECT_NE(otherTakes(), 0);
}

TEST(CriticalSection, ReentersOnOneThreadAndExcludesOthers) { checkReentry<CriticalSection>(); }
TEST(SpinCriticalSection, ReentersOnOneThreadAndExcludesOthers) { checkReentry<SpinCriticalSection>(); }

TEST(CriticalSectionLocker, LeavesAtEndOfScope) {
  CriticalSection cs;
  {
    CriticalSectionLocker guard(&cs);
    int inside = 1;
    std::thread([&] { inside = cs.tryEnter(); }).join();
    EXPECT_EQ(inside, 0);
  }
  int after = 0;
  std::thread([&] {
    after = cs.tryEnter();
    if (after) cs.leave();
  }).join();
  EXPECT_NE(after, 0);
}

TEST(Event, ManualAndAutomaticReset) {
  Event manual(1), automatic(0);
  EXPECT_FALSE(manual.wait(0));
  EXPECT_FALSE(automatic.wait(0));
  manual.set();
  automatic.set();
  EXPECT_TRUE(manual.wait(0));
  EXPECT_TRUE(manual.wait(0)); // stays signalled
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(automatic.wait(0)); // cleared by the first waiter
  manual.reset();
  EXPECT_FALSE(manual.wait(0));
}

TEST(Event, ReleasesWaiterOnAnotherThread) {
  Event ev(0);
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = ev.wait(-1); });
  ev.set();
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST(Event, CloseOnceThenClosed) {
  Event ev(1);
  EXPECT_TRUE(ev.isOpen());
  EXPECT_NE(ev.close(), 0);
  EXPECT_FALSE(ev.isOpen());
  EXPECT_EQ(ev.close(), 0);
  ev.set();
  EXPECT_FALSE(ev.wait(0));
}

TEST(Atomics, ExchangeReturnsOldValue) {
  int word = 3;
  EXPECT_EQ(atomicExchange(&word, 5), 3);
  EXPECT_EQ(word, 5);
  std::atomic<int> a{7};
  EXPECT_EQ(atomicExchange(&a, 1), 7);
  EXPECT_EQ(atomicIncrement(&a), 2);
  EXPECT_EQ(atomicDecrement(&word), 4);
}
