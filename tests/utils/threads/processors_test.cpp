// The processor count follows the affinity mask: a thread held to one
// processor counts one, and the count at load is the process's own.
#include "utils/threads/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

using LUtils::countUsableProcessors;
using LUtils::getNumProcessors;

int maskCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

TEST(Processors, TheAffinityMaskBoundsTheCount) {
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  const int all = CPU_COUNT(&before);
  EXPECT_GE(countUsableProcessors(), 1);
  EXPECT_LE(countUsableProcessors(), all);
  // Read at load by the same rule, under the same mask.
  EXPECT_EQ(getNumProcessors(), countUsableProcessors());

  for (int keep = 1; keep <= 2 && keep <= all; ++keep) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < keep; ++cpu)
      if (CPU_ISSET(cpu, &before)) CPU_SET(cpu, &some), ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(maskCount(), keep);
    EXPECT_EQ(countUsableProcessors(), keep);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(countUsableProcessors(), getNumProcessors());
}

} // namespace
