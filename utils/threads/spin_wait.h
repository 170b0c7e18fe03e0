// spinFor: a short busy wait for something another thread is about to do,
// before a caller falls back on a sleeping wait.
#pragma once

#include <immintrin.h>

#include <chrono>

namespace LUtils {

// Pauses the core until ready() answers true or `limit` has passed (the
// clock is read every 64 pauses, a pause being some 10 to 40 ns); answers
// ready(). On a virtual machine a thread woken from sleep takes tens of
// microseconds to run again, more than most of the gaps this is used for.
template <class Ready> bool spinFor(std::chrono::microseconds limit, Ready &&ready) {
  const auto since = std::chrono::steady_clock::now();
  for (unsigned spins = 1;; spins++) {
    if (ready()) return true;
    if (spins % 64 == 0 && std::chrono::steady_clock::now() - since >= limit) return ready();
    _mm_pause();
  }
}

} // namespace LUtils
