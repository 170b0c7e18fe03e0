// The completion event with real threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plugins/misc/base/completion_event.h"

using LUtils::CompletionEvent;

namespace {

// The main thread waits before it joins, so the wait itself has to see the eighth finishOne.
TEST(CompletionEvent, EightWorkersReleaseTheWaiter) {
  CompletionEvent ev;
  ASSERT_EQ(ev.start(8), 8);
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; i++) workers.emplace_back([&ev] { ev.finishOne(); });
  // False means that the count reached zero within the wait.
  EXPECT_FALSE(ev.isPending(1000));
  for (std::thread &t : workers) t.join();
  EXPECT_EQ(ev.pendingCount(), 0);
  EXPECT_FALSE(ev.isPending(0));
}

TEST(CompletionEvent, StartWhilePendingIsRefused) {
  CompletionEvent ev;
  ASSERT_EQ(ev.start(2), 2);
  // A refused start returns 0 and leaves the running group's count of 2 alone.
  EXPECT_EQ(ev.start(5), 0);
  EXPECT_EQ(ev.pendingCount(), 2);
  EXPECT_TRUE(ev.isPending(10));
  // The count goes from 2 to 3, so two finishes leave 1 pending and the third one releases.
  ev.addOne();
  ev.finishOne();
  ev.finishOne();
  EXPECT_TRUE(ev.isPending(0));
  ev.finishOne();
  EXPECT_FALSE(ev.isPending(0));
  // A fresh group resets the event; an empty group leaves nothing pending.
  EXPECT_EQ(ev.start(1), 1);
  EXPECT_TRUE(ev.isPending(0));
  ev.finishOne();
  EXPECT_EQ(ev.start(0), 0);
  EXPECT_EQ(ev.pendingCount(), 0);
}

} // namespace
