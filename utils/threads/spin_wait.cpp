// Each thread's learnt idle spin, and the processors it is weighed against.
#include "utils/threads/spin_wait.h"

#include "utils/threads/processors.h"

namespace LUtils {

IdleSpin &IdleSpin::ofThisThread() {
  thread_local IdleSpin spin;
  return spin;
}

int IdleSpin::processors() {
  static const int n = getNumProcessors();
  return n;
}

} // namespace LUtils
