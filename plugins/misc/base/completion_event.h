// CompletionEvent: one thread waits until a counted group of jobs on other
// threads has finished.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "utils/threads/locks.h"

namespace LUtils {

// Any thread may finish a job, read the count or wait. The count changes
// only under the lock; the event (manual reset) is signalled outside it.
class CompletionEvent {
public:
  CompletionEvent() = default;
  CompletionEvent(const CompletionEvent &) = delete;
  CompletionEvent &operator=(const CompletionEvent &) = delete;

  // Arms the group with count jobs and resets the event: count. 0 while a
  // group is pending (nothing changes).
  int start(int count);
  // A job joining the running group.
  void addOne();
  // A job's end; the last one signals the event.
  void finishOne();
  int pendingCount();
  // Waits at most milliseconds: true unless the event was signalled.
  bool isPending(int milliseconds);

private:
  // A manual-reset event.
  struct Event {
    std::mutex mutex;
    std::condition_variable cond;
    bool signalled = false;
    void set();
    void reset();
    bool wait(int milliseconds);
  };

  SpinCriticalSection lock;
  int pending = 0;
  std::unique_ptr<Event> event;
};

} // namespace LUtils
