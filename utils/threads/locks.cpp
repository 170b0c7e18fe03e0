// The staged entry of SpinCriticalSection.
#include "utils/threads/locks.h"

#include <sched.h>

namespace LUtils {

namespace {
constexpr int kSpinTries = 1500;
constexpr int kYieldTries = 1500;

// Between tries of the first stage: tells the processor this is a spin, so
// the waiting core neither races the holder for the lock's cache line nor
// speculates ahead; a try still follows every pause.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

} // namespace

void SpinCriticalSection::enter() {
  for (int i = 0; i < kSpinTries; i++) {
    if (mutex_.try_lock()) return;
    spinPause();
  }
  for (int i = 0; i < kYieldTries; i++) {
    if (mutex_.try_lock()) return;
    sched_yield();
  }
  mutex_.lock();
}

} // namespace LUtils
