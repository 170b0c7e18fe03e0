// The build's task pool: one thread-manager run whose slices take tasks and
// loop indices until nothing is left.
#include "core/src/raytrace/build_tasks.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "utils/threads/thread_manager.h"

namespace LUtils {

namespace {

// A loop's owner waiting for its helpers' last indices: spins a little, then
// gives the core away, then sleeps in short naps (the wait is short, but it
// must not keep a core of a shared machine busy for long).
class Backoff {
public:
  void pause() {
    ++spins_;
    if (spins_ < 64) {
      __builtin_ia32_pause();
    } else if (spins_ < 256) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  void reset() { spins_ = 0; }

private:
  int spins_ = 0;
};

class TaskSlices : public MultiThreaded {
public:
  explicit TaskSlices(BuildTasks &tasks) : tasks_(tasks) {}
  void threadProc(int *, int *, int, int) override { tasks_.work(0); }

private:
  BuildTasks &tasks_;
};

} // namespace

BuildTasks::BuildTasks(int threadCount, ThreadManager *threadManager, ProgressCallback *progress)
    : threads_(threadManager && threadCount > 1 ? threadCount : 1), tm_(threadManager), progress_(progress) {}

void BuildTasks::run(std::function<void()> first) {
  if (running_) {
    runPhase(first);
    return;
  }
  running_ = true;
  // A run reports its own failures only.
  failure_ = nullptr;
  spawn(std::move(first));
  if (threads_ > 1) {
    TaskSlices slices(*this);
    tm_->run(threads_, &slices, progress_, 0);
  }
  // An aborted run skips the slices that had not started; whatever they
  // left is finished here, so the tree is always complete.
  finishInline();
  running_ = false;
  if (failure_) std::rethrow_exception(failure_);
}

void BuildTasks::runPhase(const std::function<void()> &first) {
  // What the phase spawned may point into the frames an exception leaves,
  // so it is finished before anything is thrown on.
  std::exception_ptr thrown;
  try {
    first();
  } catch (...) {
    thrown = std::current_exception();
  }
  work(1);
  if (thrown) std::rethrow_exception(thrown);
  if (failure_) std::rethrow_exception(failure_);
}

void BuildTasks::spawn(std::function<void()> task) {
  unfinished_.fetch_add(1);
  {
    std::lock_guard<std::mutex> g(lock_);
    tasks_.push_back(std::move(task));
    queued_.fetch_add(1);
  }
  wakeIdle(false);
}

void BuildTasks::wakeIdle(bool all) {
  news_.fetch_add(1);
  if (sleepers_.load() == 0) return;
  // Taken and dropped so that a thread between its last look and its wait
  // cannot miss the notification.
  { std::lock_guard<std::mutex> g(idleLock_); }
  if (all) idle_.notify_all();
  else idle_.notify_one();
}

void BuildTasks::idleWait(SpinBudget &idle, size_t until) {
  if (idle.pause()) return;
  // Counted as a sleeper before the last look: an event after the look
  // sees the sleeper and notifies, an event before it is found by the look.
  sleepers_.fetch_add(1);
  const uint64_t seen = news_.load();
  const bool work = openLoops_.load() != 0 || queued_.load() != 0 || unfinished_.load() <= until;
  IdleSpin &spin = IdleSpin::ofThisThread();
  if (!work)
    spin.sleep([&] {
      std::unique_lock<std::mutex> g(idleLock_);
      idle_.wait(g, [&] { return news_.load() != seen; });
    });
  sleepers_.fetch_sub(1);
  // Woken: a spin again for the burst that follows. Not asleep (an open
  // loop whose last indices are being run, say): the core is given away
  // before the next look.
  if (work) std::this_thread::yield();
  else idle.restart(spinLimit(spin));
}

bool BuildTasks::takeTask(std::function<void()> &task) {
  // Idle threads look without the lock, which the busy ones need.
  if (queued_.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> g(lock_);
  if (tasks_.empty()) return false;
  // Newest first: a thread keeps working down the subtree it just split.
  task = std::move(tasks_.back());
  tasks_.pop_back();
  queued_.fetch_sub(1);
  return true;
}

void BuildTasks::runTask(std::function<void()> &task) {
  try {
    task();
  } catch (...) {
    std::lock_guard<std::mutex> g(lock_);
    if (!failure_) failure_ = std::current_exception();
  }
  task = nullptr;
  // The last task's end lets the idle threads leave; the end of the last
  // but one ends a phase, which its first task waits for.
  if (unfinished_.fetch_sub(1) <= 2) wakeIdle(true);
}

BuildTasks::Loop *BuildTasks::joinLoop() {
  if (openLoops_.load(std::memory_order_relaxed) == 0) return nullptr;
  std::lock_guard<std::mutex> g(lock_);
  for (Loop *l : loops_) {
    if (l->next.load(std::memory_order_relaxed) < l->count) {
      l->helpers.fetch_add(1);
      return l;
    }
  }
  return nullptr;
}

void BuildTasks::runLoop(Loop &loop) {
  for (;;) {
    size_t i = loop.next.fetch_add(1);
    if (i >= loop.count) return;
    try {
      (*loop.body)(i);
    } catch (...) {
      std::lock_guard<std::mutex> g(lock_);
      if (!loop.failure) loop.failure = std::current_exception();
    }
    loop.done.fetch_add(1);
  }
}

void BuildTasks::work(size_t until) {
  IdleSpin &spin = IdleSpin::ofThisThread();
  SpinBudget idle(spinLimit(spin));
  std::function<void()> task;
  for (;;) {
    if (Loop *l = joinLoop()) {
      runLoop(*l);
      // The loop's owner frees it once no helper is left: nothing of it is
      // read after this.
      l->helpers.fetch_sub(1);
      idle.restart(spinLimit(spin));
    } else if (takeTask(task)) {
      runTask(task);
      idle.restart(spinLimit(spin));
    } else if (unfinished_.load() <= until) {
      return;
    } else {
      idleWait(idle, until);
    }
  }
}

void BuildTasks::finishInline() {
  std::function<void()> task;
  while (takeTask(task)) runTask(task);
}

void BuildTasks::parallelFor(size_t count, const std::function<void(size_t)> &body) {
  if (threads_ <= 1 || count <= 1) {
    for (size_t i = 0; i < count; i++) body(i);
    return;
  }
  Loop loop;
  loop.body = &body;
  loop.count = count;
  {
    std::lock_guard<std::mutex> g(lock_);
    loops_.push_back(&loop);
    openLoops_.fetch_add(1);
  }
  wakeIdle(true);
  runLoop(loop);
  {
    std::lock_guard<std::mutex> g(lock_);
    loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
    openLoops_.fetch_sub(1);
  }
  // While its last indices run elsewhere, the owner helps other loops: those
  // that the bodies of its own loop opened, when loops are nested.
  Backoff backoff;
  while (loop.done.load() < count || loop.helpers.load() > 0) {
    if (Loop *l = joinLoop()) {
      runLoop(*l);
      l->helpers.fetch_sub(1);
      backoff.reset();
    } else {
      backoff.pause();
    }
  }
  if (loop.failure) std::rethrow_exception(loop.failure);
}

} // namespace LUtils
