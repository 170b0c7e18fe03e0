// The staged entry of SpinCriticalSection.
#include "utils/threads/locks.h"

#include <sched.h>

namespace LUtils {

namespace {
constexpr int kSpinTries = 1500;
constexpr int kYieldTries = 1500;
} // namespace

void SpinCriticalSection::enter() {
  for (int i = 0; i < kSpinTries; i++)
    if (mutex_.try_lock()) return;
  for (int i = 0; i < kYieldTries; i++) {
    if (mutex_.try_lock()) return;
    sched_yield();
  }
  mutex_.lock();
}

} // namespace LUtils
