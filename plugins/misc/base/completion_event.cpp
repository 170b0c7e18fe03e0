// The completion event's count and manual-reset event.
#include "plugins/misc/base/completion_event.h"

#include <chrono>

namespace LUtils {

// Lets threads wait for a counted group of jobs: start arms the count, each finishOne lowers it
// under the spin lock, and the one that reaches zero signals the event. Waiters sleep on the
// event's own mutex, so the spin lock is held only for short reads and writes.
void CompletionEvent::Event::set() {
  {
    std::lock_guard<std::mutex> g(mutex);
    signalled = true;
  }
  cond.notify_all();
}

void CompletionEvent::Event::reset() {
  std::lock_guard<std::mutex> g(mutex);
  signalled = false;
}

bool CompletionEvent::Event::wait(int milliseconds) {
  std::unique_lock<std::mutex> g(mutex);
  return cond.wait_for(g, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds), [this] { return signalled; });
}

int CompletionEvent::start(int count) {
  lock.enter();
  if (pending != 0) {
    lock.leave();
    return 0;
  }
  if (!event) event = std::make_unique<Event>();
  pending = count;
  lock.leave();
  event->reset();
  return count;
}

void CompletionEvent::addOne() {
  lock.enter();
  pending++;
  lock.leave();
}

void CompletionEvent::finishOne() {
  lock.enter();
  const int left = --pending;
  // The first start creates the event and nothing replaces it, so this pointer outlives the lock.
  Event *e = event.get();
  lock.leave();
  if (left == 0 && e) e->set();
}

int CompletionEvent::pendingCount() {
  lock.enter();
  const int n = pending;
  lock.leave();
  return n;
}

bool CompletionEvent::isPending(int milliseconds) {
  lock.enter();
  Event *e = event.get();
  lock.leave();
  return !e || !e->wait(milliseconds);
}

} // namespace LUtils
