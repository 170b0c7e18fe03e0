// BuildTasks: the work of one tree build spread over the thread manager's
// threads: coarse tasks that spawn more tasks, and parallel loops that idle
// threads help with.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "utils/threads/spin_wait.h"

namespace LUtils {

class ProgressCallback;
class ThreadManager;

// One run: run() executes the first task and everything it spawns, then
// returns. Tasks and loop bodies run on any thread of the run, so they only
// write what they own. With one thread, or no thread manager, the same work
// runs on the calling thread in the same order of results (tasks write into
// slots their parent gave them, so nothing depends on which thread ran what).
//
// A build of several phases runs them all in one run: run() called again
// from the run's first task is a phase, which executes its first task on the
// calling thread and returns once everything it spawned is done. The run's
// threads stay with it from phase to phase, instead of being handed a new
// run (and waited for at its end) each time.
class BuildTasks {
public:
  BuildTasks(int threadCount, ThreadManager *threadManager, ProgressCallback *progress);

  // Rethrows the first exception a task or loop body threw, once every
  // other task has finished. Called from another task than the run's
  // first, or from a loop body, a phase would wait for that task itself.
  void run(std::function<void()> first);
  // Queues a task; it may start on another thread at once.
  void spawn(std::function<void()> task);
  // body(i) for every i in [0, count); the calling thread takes part and the
  // call returns when every index is done. A body may open loops of its own:
  // a loop's owner helps the other open loops while it waits for its last
  // indices.
  void parallelFor(size_t count, const std::function<void(size_t)> &body);
  // Whether loops and tasks can run on more than one thread.
  bool parallel() const { return threads_ > 1; }

  // One thread's share of the run, until no more than `until` tasks are
  // unfinished; called by the thread manager's slices (0) and by a phase
  // (1: the run's first task, which waits in it).
  void work(size_t until);

private:
  struct Loop {
    const std::function<void(size_t)> *body;
    size_t count;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<int> helpers{0};
    std::exception_ptr failure;
  };

  bool takeTask(std::function<void()> &task);
  void runTask(std::function<void()> &task);
  Loop *joinLoop();
  void runLoop(Loop &loop);
  void finishInline();
  // Idle threads spin for a while (each its IdleSpin), then sleep until
  // something is queued, a loop opens or the run ends. Most gaps between a
  // build's loops and phases are shorter than the spin, and a sleeping
  // thread takes a wake-up (up to hundreds of microseconds on a virtual
  // machine) to come back.
  void idleWait(SpinBudget &idle, size_t until);
  // A thread's idle spin among the run's threads and its caller.
  std::chrono::microseconds spinLimit(const IdleSpin &spin) const { return spin.limitAmong(threads_ + 1); }
  void runPhase(const std::function<void()> &first);
  void wakeIdle(bool all);

  int threads_;
  ThreadManager *tm_;
  ProgressCallback *progress_;
  std::mutex lock_; // tasks_ and loops_
  std::deque<std::function<void()>> tasks_;
  std::vector<Loop *> loops_;
  std::atomic<size_t> unfinished_{0};
  std::atomic<size_t> queued_{0}; // tasks_.size(), read without the lock
  std::atomic<int> openLoops_{0}; // loops_.size(), read without the lock
  std::exception_ptr failure_;    // the first task's exception, rethrown by run
  bool running_ = false;          // inside run(): a further run() is a phase
  std::mutex idleLock_;
  std::condition_variable idle_;
  std::atomic<uint64_t> news_{0};  // bumped by every event an idle thread waits for
  std::atomic<int> sleepers_{0};   // threads in (or about to enter) the idle wait
};

} // namespace LUtils
