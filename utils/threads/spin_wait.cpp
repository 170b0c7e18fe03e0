// Each thread's learnt idle spin.
#include "utils/threads/spin_wait.h"

namespace LUtils {

IdleSpin &IdleSpin::ofThisThread() {
  thread_local IdleSpin spin;
  return spin;
}

} // namespace LUtils
