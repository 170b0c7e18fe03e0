// Each thread's learnt idle spin, and the processors it is weighed against.
#include "utils/threads/spin_wait.h"

#include <sched.h>

#include "utils/threads/processors.h"

namespace LUtils {

IdleSpin &IdleSpin::ofThisThread() {
  thread_local IdleSpin spin;
  return spin;
}

int IdleSpin::processors() {
  // The ones this process may run on: under an affinity mask (taskset, a
  // container's CPU set) the machine's other processors do not count.
  static const int n = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return getNumProcessors();
  }();
  return n;
}

} // namespace LUtils
