// A test program of known outcomes for the batch runner's tests
// (test_gtest_batches.py); it is run only by them. The environment picks the
// faults: BATCH_FIXTURE_CRASH makes a case abort, BATCH_FIXTURE_EXIT makes one
// end the process early, as a case that calls exit() does, and
// BATCH_FIXTURE_LEAK makes one leak a block whose address it leaves on the
// stack and in the registers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/dead_frames.h"

TEST(Fixture, Passes) { std::printf("hello from Passes\n"); }

TEST(Fixture, Fails) {
  std::printf("output before the failure\n");
  ADD_FAILURE() << "the failure's message";
}

TEST(Fixture, Skips) { GTEST_SKIP() << "not on this machine"; }

TEST(Fixture, Crashes) {
  if (std::getenv("BATCH_FIXTURE_CRASH") != nullptr) std::abort();
}

TEST(Fixture, EndsTheProcess) {
  if (std::getenv("BATCH_FIXTURE_EXIT") != nullptr) std::exit(0);
}

TEST(Fixture, Leaks) {
  if (std::getenv("BATCH_FIXTURE_LEAK") != nullptr) LumoTest::leakLeavingCopies(1337);
}

TEST(Fixture, RunsLast) { std::fprintf(stderr, "to the error stream\n"); }

class FixtureValues : public testing::TestWithParam<int> {};
TEST_P(FixtureValues, Run) { EXPECT_GT(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Values, FixtureValues, testing::Values(1, 2));
