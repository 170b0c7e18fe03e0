// Short busy waits for something another thread is about to do, before a
// caller falls back on a sleeping wait. On a virtual machine a thread woken
// from sleep takes tens to hundreds of microseconds to run again (its
// processor has to be woken by the host), more than most of the gaps these
// are used for.
#pragma once

#include <immintrin.h>

#include <algorithm>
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
  void restart(std::chrono::microseconds limit) {
    limit_ = limit;
    spins_ = 0;
  }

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

// How long a thread that waits for work spins before it sleeps, learnt from
// how its sleeps end, the way a guest kernel's halt polling learns: a sleep
// that a longer spin would have covered (the next work came within the
// longest spin) lengthens the spin to twice the gap, so that the steps of a
// burst of work (a mesh's set-up, the phases of a tree build), whose gaps
// are often a few hundred microseconds, find their threads awake; a longer
// sleep halves it again, so that a thread that waits for work between
// longer pauses spins little. Each thread learns its own. Where the threads
// that take part (a run's workers and its caller) are more than the
// processors the process may run on, the spin stays the shortest: a
// spinning thread would take a processor from one that has work.
class IdleSpin {
public:
  static constexpr std::chrono::microseconds shortest{200}, longest{2000};

  std::chrono::microseconds limit() const { return limit_; }
  // The spin of a wait among `threads` threads that each want a processor.
  std::chrono::microseconds limitAmong(int threads) const { return threads > processors() ? shortest : limit_; }
  // After a spin of limit() and a sleep of `slept` that ended with work.
  void slept(std::chrono::steady_clock::duration slept) {
    const auto gap = limit_ + std::chrono::duration_cast<std::chrono::microseconds>(slept);
    if (gap < longest) limit_ = std::min(longest, 2 * gap);
    else limit_ = std::max(shortest, limit_ / 2);
  }
  // Calls wait(), a sleep that ends with work, and learns from its length.
  template <class Wait> void sleep(Wait &&wait) {
    const auto since = std::chrono::steady_clock::now();
    wait();
    slept(std::chrono::steady_clock::now() - since);
  }

  // The calling thread's.
  static IdleSpin &ofThisThread();
  // The processors the process may run on (its affinity), read once.
  static int processors();

private:
  std::chrono::microseconds limit_ = shortest;
};

} // namespace LUtils
