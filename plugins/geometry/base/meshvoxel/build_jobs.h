// BuildJobs and TreeBuildThread: the parallel build of a ray-tracing tree.
// A waiting thread starts the first job; jobs hand subtrees to idle build
// threads; the waiter returns when every started job has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "utils/memory/sequence.h"
#include "utils/messages/progress_callback.h"
#include "utils/threads/locks.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

// The running-job count, the busy flags of the build threads and the first
// failure of one tree build. Jobs run on the ThreadManager's workers; the
// build's caller waits in wait(). No method holds two locks at once.
class BuildJobs {
public:
  void begin(ThreadManager *manager);
  // Takes a build thread's busy flag; true when it was free.
  bool claim(int *busy);
  // Gives back a flag taken by claim() for a job that never started.
  void unclaim(int *busy);
  // Counts the job as running and posts it.
  void start(ThreadProcedure *job);
  // Called by a job that ends with an exception: the first one is kept for
  // the waiter.
  void fail();
  // The last thing a job does, however it ended: frees its busy flag and
  // counts itself down. The job's object may be destroyed right after.
  void finish(int *busy);
  int running() const { return running_.load(); }
  // Waits until no job runs, waking at least every 100 ms to serve the
  // progress callback (messages, progress(), abort). Then rethrows the first
  // failure of a job, if any.
  template <class Progress> void wait(ProgressCallback *cb, Progress progress) {
    std::unique_lock<std::mutex> guard(doneMutex_);
    for (;;) {
      if (doneCondition_.wait_for(guard, std::chrono::milliseconds(100), [this] { return running_.load() == 0; }))
        break;
      if (cb) {
        guard.unlock();
        cb->ProcessMessages();
        cb->SetProgress(progress());
        if (cb->CheckForAbort()) cb->SetAbort(1);
        guard.lock();
      }
    }
    guard.unlock();
    if (error_) {
      std::exception_ptr e = error_;
      error_ = nullptr;
      std::rethrow_exception(e);
    }
  }

private:
  SpinCriticalSection lock_;
  std::atomic<int> running_{0};
  std::mutex doneMutex_;
  std::condition_variable doneCondition_;
  std::exception_ptr error_;
  ThreadManager *manager_ = nullptr;
};

// Fault injection for tests: with n > 0 the n-th next allocation of a build
// record block fails (the pool then throws as any failed block does). 0
// turns it off.
void setBuildPoolFailure(int n);
bool buildPoolAllocationFails();

// Base of the build records: their blocks are allocated through the fault
// hook above.
struct BuildPoolRecord {
  static void *operator new[](size_t n, const std::nothrow_t &) noexcept {
    return buildPoolAllocationFails() ? nullptr : ::operator new[](n, std::nothrow);
  }
  static void operator delete[](void *p) noexcept { ::operator delete[](p); }
};

// A build thread: its record pool (block size 20000) and the job it holds.
// The busy flag makes the pool and the job fields its claimer's until
// start(), and the job's own until run() ends.
template <class Record> class TreeBuildThread : public ThreadProcedure {
public:
  TreeBuildThread() : pool(20000) {}
  virtual ~TreeBuildThread() = default;
  void prepare(BuildJobs *jobs, ProgressCallback *cb) {
    jobs_ = jobs;
    progress = cb;
    busy = 0;
  }
  bool claim() { return jobs_->claim(&busy); }
  void unclaim() {
    pool.reset();
    jobs_->unclaim(&busy);
  }
  void start() { jobs_->start(this); }
  int run(void *) override {
    try {
      runJob();
    } catch (...) {
      jobs_->fail();
    }
    pool.reset();
    jobs_->finish(&busy);
    return 0;
  }
  void releasePool() { pool.clear(); }

  SizedSequence<Record> pool;
  int busy = 0;
  ProgressCallback *progress = nullptr;

protected:
  virtual void runJob() = 0;
  BuildJobs *jobs_ = nullptr;
};

// How a record falls at a split, as a tree's classifier answers: bits for
// "lower goes left" and "upper goes right", and whether it was clipped.
enum : int { kPartLeft = 1, kPartRight = 2, kPartClipped = 4 };

// Splits the first count records of list in place: the left ones are
// compacted at its front, the right ones appended to rightPool (which may be
// list itself: they then sit behind the records in use). classify(record,
// lower, upper) fills the parts it sends. With a progress callback the total
// grows by the parts of each clipped record less one; false on an abort.
template <class Record, class Classify>
bool partitionRecords(Sequence<Record> *list, int count, Sequence<Record> *rightPool, ProgressCallback *progress,
                      Classify classify, int *leftCount, int *rightCount) {
  auto reader = list->cursor();
  auto writer = list->cursor();
  *leftCount = *rightCount = 0;
  for (int i = 0; i < count; i++) {
    Record r = *reader.next(), lower, upper;
    int sides = classify(r, &lower, &upper);
    if (sides & kPartRight) *rightPool->append() = upper, ++*rightCount;
    // The writer never passes the reader: each record read gives at most one
    // left record.
    if (sides & kPartLeft) *writer.next() = lower, ++*leftCount;
    if ((sides & kPartClipped) && progress) {
      int parts = ((sides & kPartLeft) ? 1 : 0) + ((sides & kPartRight) ? 1 : 0);
      progress->SetTotal(progress->GetTotal() + parts - 1);
      if (progress->GetAbort()) return false;
    }
  }
  return true;
}

// partitionRecords into the claimed helper's pool (or pool without one);
// the helper's claim is given back when the partition throws or aborts.
template <class Thread, class Record, class Classify>
bool partitionFor(Thread *helper, Sequence<Record> *list, int count, Sequence<Record> *pool, ProgressCallback *progress,
                  Classify classify, int *leftCount, int *rightCount) {
  bool whole = false;
  try {
    whole = partitionRecords(list, count, helper ? &helper->pool : pool, progress, classify, leftCount, rightCount);
  } catch (...) {
    if (helper) helper->unclaim();
    throw;
  }
  if (!whole && helper) helper->unclaim();
  return whole;
}

// Moves the n right records parked last-in-first-out at the end of pool to
// the front of list.
template <class Record> void restoreRight(Sequence<Record> *list, Sequence<Record> *pool, int n) {
  auto writer = list->cursor();
  for (int i = 0; i < n; i++) pool->popLast(writer.next());
}

// The first build thread that can be claimed, or null.
template <class Thread> Thread *claimIdle(std::vector<std::unique_ptr<Thread>> &threads) {
  for (auto &t : threads)
    if (t->claim()) return t.get();
  return nullptr;
}

// The limit on face references below which a node's leaf forms, growing by
// leafFactor per level and faster past half the maximum depth.
inline int leafSizeLimit(int level, float leafFactor, int maxDepth) {
  if (maxDepth > 2 * level) return int(float(level) * leafFactor + 1.0f);
  return int(float(level) * float(level - maxDepth / 2 + 1) * leafFactor + 1.0f);
}

// Raises target to value when it is lower, as one atomic step.
inline void atomicMax(std::atomic<int> &target, int value) {
  int v = target.load();
  while (v < value && !target.compare_exchange_weak(v, value)) {
  }
}

// Widens a bounds coordinate by 2^(e-13), e its binary exponent.
float widenBelow(float x);
float widenAbove(float x);

// Widens a tree's root box (pmin, pmax) outward on every axis.
template <class Box> void widenRootBox(Box &box) {
  for (int k = 0; k < 3; k++) {
    box.pmin[k] = widenBelow(box.pmin[k]);
    box.pmax[k] = widenAbove(box.pmax[k]);
  }
}

// Says through the callback how much memory the build records of n faces
// take.
void reportBuildRecords(ProgressCallback *progress, int n, size_t recordSize);

// Starts the first job, which the caller has set up on first, and waits for
// it and every job it hands on. handOff is true meanwhile, letting nodes give
// subtrees to idle build threads. The progress shown is the count of leaf
// references (leafStore's count, under its lock). When a job failed,
// onFailure runs before its exception goes on to the caller.
template <class Thread, class Store, class Failure>
void runFirstBuildJob(BuildJobs &jobs, Thread *first, bool &handOff, ProgressCallback *progress, Store &leafStore,
                      Failure onFailure) {
  if (progress) progress->DumpMsg(0, 30000, "Creating 'done' event.\n");
  if (progress) progress->DumpMsg(0, 30000, "Starting first thread.\n");
  handOff = true;
  first->start();
  if (progress) progress->DumpMsg(0, 30000, "Waiting for thread completion.\n");
  try {
    jobs.wait(progress, [&leafStore] {
      leafStore.lock().enter();
      int c = leafStore.count();
      leafStore.lock().leave();
      return c;
    });
  } catch (...) {
    handOff = false;
    onFailure();
    throw;
  }
  handOff = false;
  if (progress) progress->DumpMsg(0, 30000, "Releasing thread resources.\n");
}

} // namespace LUtils
