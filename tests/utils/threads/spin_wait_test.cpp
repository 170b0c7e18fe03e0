// The idle spin a thread learns from how its sleeps end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "utils/threads/spin_wait.h"

using namespace LUtils;
using std::chrono::microseconds;

TEST(IdleSpin, ShortSleepsLengthenTheSpinAndLongOnesHalveIt) {
  IdleSpin spin;
  EXPECT_EQ(spin.limit(), IdleSpin::shortest);
  // Each sleep, and the limit after it: a gap (spin and sleep) within the
  // longest spin gives twice the gap, up to the longest; a longer gap halves
  // the limit, down to the shortest. Any sleep after the longest spin ends a
  // gap longer than it.
  const struct {
    long sleptUs, limitUs;
  } steps[] = {{100, 600},    {300, 1800},   {100, 2000},   {100, 1000},   {400, 2000},   {20000, 1000},
               {50000, 500},  {50000, 250},  {50000, 200},  {50000, 200}};
  for (const auto &s : steps) {
    spin.slept(microseconds(s.sleptUs));
    EXPECT_EQ(spin.limit().count(), s.limitUs) << "after a sleep of " << s.sleptUs << " us";
  }
  // Each thread learns its own, from the shortest.
  long learnt = 0, fresh = 0;
  std::thread([&] {
    IdleSpin::ofThisThread().slept(microseconds(100));
    learnt = long(IdleSpin::ofThisThread().limit().count());
  }).join();
  std::thread([&] { fresh = long(IdleSpin::ofThisThread().limit().count()); }).join();
  EXPECT_EQ(learnt, 600);
  EXPECT_EQ(fresh, IdleSpin::shortest.count());
}

TEST(IdleSpin, ThreadsThatFillTheMachineSpinTheShortest) {
  IdleSpin spin;
  spin.slept(microseconds(100));
  const int processors = IdleSpin::processors();
  ASSERT_GE(processors, 1);
  EXPECT_EQ(spin.limitAmong(1).count(), 600);
  EXPECT_EQ(spin.limitAmong(processors).count(), 600);
  EXPECT_EQ(spin.limitAmong(processors + 1), IdleSpin::shortest);
}
