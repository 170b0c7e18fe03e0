// Event on a mutex and a condition variable.
#include "utils/threads/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace LUtils {

struct Event::State {
  std::mutex mutex;
  std::condition_variable cond;
  bool signalled = false;
  bool manualReset = false;
};

Event::Event(int manualReset) : state_(new State) { state_->manualReset = manualReset != 0; }

Event::~Event() = default;

void Event::set() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->signalled = true;
  }
  if (state_->manualReset) state_->cond.notify_all();
  else state_->cond.notify_one();
}

void Event::reset() {
  if (!state_) return;
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->signalled = false;
}

bool Event::wait(int timeoutMs) {
  if (!state_) return false;
  std::unique_lock<std::mutex> g(state_->mutex);
  auto ready = [this] { return state_->signalled; };
  // A zero time-out is a poll: the flag under the lock is the whole answer,
  // and a timed wait would still go through the kernel to expire at once.
  if (timeoutMs == 0) {
    if (!ready()) return false;
  } else if (timeoutMs < 0) {
    state_->cond.wait(g, ready);
  } else if (!state_->cond.wait_for(g, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  if (!state_->manualReset) state_->signalled = false;
  return true;
}

int Event::close() {
  if (!state_) return 0;
  state_.reset();
  return 1;
}

} // namespace LUtils
