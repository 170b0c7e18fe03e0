// Each thread's learnt idle spin, and the processors it is weighed against.
#include "utils/threads/spin_wait.h"

#include "utils/threads/processors.h"

namespace LUtils {

IdleSpin &IdleSpin::ofThisThread() {
  thread_local IdleSpin spin;
  return spin;
}

// The ones this process may run on: under an affinity mask (taskset, a
// container's CPU set) or a CPU quota the machine's other processors do not
// count.
int IdleSpin::processors() { return getNumProcessors(); }

} // namespace LUtils
