// ThreadManager: the worker-thread pool that the front end hands to the core,
// with the two kinds of work it runs (MultiThreaded jobs, ThreadProcedures).
#pragma once

namespace LUtils {

class ProgressCallback;

// A job split into N slices that run at the same time, one per worker.
// threadProc is called once on each of the N threads of a run, with
// threadIndex 0 to N-1. *abortFlag is the run's shared abort word (non-zero:
// stop as soon as possible; read it with atomicRead); *progress is this
// thread's own counter, which the job raises as it works. The caller owns
// the job and keeps it alive until run returns.
class MultiThreaded {
public:
  virtual void threadProc(int *abortFlag, int *progress, int threadIndex, int numThreads) = 0;

protected:
  ~MultiThreaded() = default;
};

// One unit of work, run once on a worker thread; the manager does not own it
// and ignores the result.
class ThreadProcedure {
public:
  virtual int run(void *argument) = 0;

protected:
  ~ThreadProcedure() = default;
};

// The pool interface; its six operations keep this order. run and postJob may
// be called from any thread; terminateAll must not overlap them. Created by
// newThreadManager, destroyed by deleteThreadManager only.
class ThreadManager {
public:
  // Ends every worker thread (each gets two seconds to finish its work).
  virtual void terminateAll() = 0;
  // Runs job on numThreads workers (0 or less: one per processor) and waits
  // for every slice. With a progress callback it reports the set-up and the
  // completion (level 30000), polls CheckForAbort every 200 ms and, when
  // showProgress is non-zero, reports the sum of the slices' counters. All
  // callback calls happen on the calling thread. Returns the abort value, 0
  // when the run was not aborted.
  virtual int run(int numThreads, MultiThreaded *job, ProgressCallback *progress, int showProgress) = 0;
  // Non-zero: work handed out from now on runs below normal priority.
  virtual void setLowPriority(int flag) = 0;
  // Runs procedure->run(argument) once on a worker; returns at once.
  virtual void postJob(ThreadProcedure *procedure, void *argument) = 0;
  // Stack size in bytes of threads started from now on (0: the default).
  virtual void setStackSize(int bytes) = 0;
  // The calling thread's index in its current slice (0 in a posted
  // procedure), or -1 on a thread that is not one of this pool's workers.
  virtual int currentThreadIndex() = 0;

protected:
  ~ThreadManager() = default;
};

ThreadManager *newThreadManager();
// Ends the manager's threads and frees it; null is allowed.
void deleteThreadManager(ThreadManager *manager);

} // namespace LUtils
