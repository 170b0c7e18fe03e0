// Short busy waits for something another thread is about to do, before a
// caller falls back on a sleeping wait. On a virtual machine a thread woken
// from sleep takes tens of microseconds to run again, more than most of the
// gaps these are used for.
#pragma once

#include <immintrin.h>

#include <chrono>

namespace LUtils {

// The time a busy wait may take: pause() pauses the core once and answers
// true until `limit` has passed since the first pause after a restart (the
// clock is read every 64 pauses, a pause being some 10 to 40 ns).
class SpinBudget {
public:
  explicit SpinBudget(std::chrono::microseconds limit) : limit_(limit) {}
  bool pause() {
    if (spins_++ == 0) since_ = std::chrono::steady_clock::now();
    if (spins_ % 64 == 0 && std::chrono::steady_clock::now() - since_ >= limit_) return false;
    _mm_pause();
    return true;
  }
  void restart() { spins_ = 0; }

private:
  std::chrono::microseconds limit_;
  unsigned spins_ = 0;
  std::chrono::steady_clock::time_point since_;
};

// Pauses until ready() answers true or `limit` has passed; answers ready().
template <class Ready> bool spinFor(std::chrono::microseconds limit, Ready &&ready) {
  SpinBudget budget(limit);
  while (!ready())
    if (!budget.pause()) return ready();
  return true;
}

} // namespace LUtils
