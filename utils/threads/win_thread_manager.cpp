// The worker pool: threads that wait on their own message queue, are handed
// out to runs and posted procedures, and are reused until terminateAll.
#include "utils/threads/win_thread_manager.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "utils/memory/aligned_alloc.h"
#include "utils/messages/debug.h"
#include "utils/messages/progress_callback.h"
#include "utils/threads/atomics.h"
#include "utils/threads/locks.h"
#include "utils/threads/processors.h"
#include "utils/threads/spin_wait.h"

namespace LUtils {

namespace {

// The calling thread's record; compared with the asking manager, so that two
// managers never see each other's indexes.
thread_local ThreadRecord *tCurrentRecord = nullptr;

void destroyRecord(ThreadRecord *t) {
  t->~ThreadRecord();
  alignedFree(t);
}

void releaseRecord(ThreadRecord *t) {
  if (atomicDecrement(&t->refCount) == 0) destroyRecord(t);
}

void finishSlice(JobRecord *r) {
  SectionGuard<SpinCriticalSection> g(r->lock);
  // Set under the lock: the record cannot be taken by the next run before
  // its event has fired.
  if (--r->remaining == 0) r->done->set();
}

// Below normal is one step of niceness above the thread's own; going back
// needs privilege, which a worker may lack, so failures are ignored.
void applyPriority(pid_t tid, int baseNice, int low) {
  int want = low ? baseNice + 1 : baseNice;
  errno = 0;
  int now = getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && now == want) return;
  setpriority(PRIO_PROCESS, tid, want);
}

// The text of the exception being handled, for the trace of a worker that
// caught it: work that reports its own failures never lets one reach here.
const char *workerExceptionText() {
  try {
    throw;
  } catch (const char *text) {
    return text ? text : "a null text";
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

} // namespace

JobRecord::~JobRecord() {
  if (done) {
    done->close();
    delete done;
  }
}

void ThreadRecord::post(int code) {
  {
    SectionGuard<SpinCriticalSection> g(queueLock);
    ThreadMessage *m = freeNodes;
    if (m) freeNodes = m->next;
    else m = nodePool.append();
    m->next = nullptr;
    if (tail) tail->next = m;
    else head = m;
    tail = m;
    queued++;
    m->code = code;
  }
  wakeUp.set();
}

int ThreadRecord::take(int among) {
  IdleSpin &spin = IdleSpin::ofThisThread();
  for (;;) {
    // Between runs a worker watches its queue for a while before it sleeps:
    // the runs of one piece of work (the steps of a mesh's set-up, the
    // phases of a tree build) often follow within microseconds.
    spinFor(spin.limitAmong(among), [this] { return queued.load(std::memory_order_relaxed) != 0; });
    queueLock.enter();
    if (ThreadMessage *m = head) {
      head = m->next;
      if (!head) tail = nullptr;
      int code = m->code;
      m->next = freeNodes;
      freeNodes = m;
      queued--;
      queueLock.leave();
      return code;
    }
    // Reset under the queue lock: a message posted after this point sets
    // the event again, so the wait below cannot miss it.
    wakeUp.reset();
    queueLock.leave();
    spin.sleep([this] { wakeUp.wait(-1); });
  }
}

WinThreadManager::WinThreadManager() { debugPrintf("[WinThreadManager] Constructor.\n"); }

WinThreadManager::~WinThreadManager() {
  debugPrintf("[WinThreadManager] Destructor.\n");
  terminateAll();
}

ThreadManager *newThreadManager() { return new WinThreadManager(); }

void deleteThreadManager(ThreadManager *manager) { delete static_cast<WinThreadManager *>(manager); }

int WinThreadManager::currentThreadIndex() {
  ThreadRecord *t = tCurrentRecord;
  return t && t->manager == this ? t->index : -1;
}

int WinThreadManager::numThreadRecords() {
  SectionGuard<CriticalSection> g(lock);
  return threads.count();
}

int WinThreadManager::numJobRecords() {
  SectionGuard<CriticalSection> g(lock);
  return jobRecords.count();
}

void *WinThreadManager::threadMain(void *record) {
  ThreadRecord *t = static_cast<ThreadRecord *>(record);
  tCurrentRecord = t;
  pid_t tid = gettid();
  errno = 0;
  int baseNice = getpriority(PRIO_PROCESS, tid);
  if (errno != 0) baseNice = 0;
  atomicExchange(&t->state, THREAD_HANDED_OUT);

  int among = 1;
  for (;;) {
    int code = t->take(among);
    if (code == MSG_RUN_SLICE) {
      among = t->threadCount + 1;
      atomicExchange(&t->state, THREAD_WORKING);
      applyPriority(tid, baseNice, t->lowPriority);
      JobRecord *completion = t->completion;
      int *abortFlag = t->abortFlag;
      if (atomicRead(abortFlag) == 0) {
        try {
          t->job->threadProc(abortFlag, &t->progress, t->index, t->threadCount);
        } catch (...) {
          debugPrintf("[WinThreadManager] Exception in slice %i (%s); the slice counts as finished\n", t->index,
                      workerExceptionText());
        }
      }
      // Idle before the slice is counted: once run returns, every thread of
      // the run can be handed out again. Nothing of the record is read after
      // this point, since the next run may already be filling it.
      atomicExchange(&t->state, THREAD_IDLE);
      finishSlice(completion);
    } else if (code == MSG_RUN_PROCEDURE) {
      atomicExchange(&t->state, THREAD_WORKING);
      applyPriority(tid, baseNice, t->lowPriority);
      try {
        t->procedure->run(t->argument);
      } catch (...) {
        debugPrintf("[WinThreadManager] Exception in a posted procedure (%s)\n", workerExceptionText());
      }
      atomicExchange(&t->state, THREAD_IDLE);
    } else if (code == MSG_TERMINATE) {
      debugPrintf("[WinThreadManager] Terminating thread %i\n", t->index);
      atomicExchange(&t->state, THREAD_TERMINATED);
      break;
    }
  }
  tCurrentRecord = nullptr;
  releaseRecord(t);
  debugPrintf("[WinThreadManager] Thread is terminating\n");
  return nullptr;
}

ThreadRecord *WinThreadManager::acquireThread(ProgressCallback *progress) {
  ThreadRecord *t = nullptr;
  {
    SectionGuard<CriticalSection> g(lock);
    threads.rewind();
    while (ThreadRecord **slot = threads.next()) {
      int idle = THREAD_IDLE;
      if ((*slot)->state.compare_exchange_strong(idle, THREAD_HANDED_OUT)) return *slot;
    }
    void *mem = alignedAlloc(sizeof(ThreadRecord));
    if (!mem) return nullptr;
    t = new (mem) ThreadRecord(this);
    try {
      *threads.append() = t;
    } catch (...) {
      destroyRecord(t);
      throw;
    }
    // The starting thread's reference is counted now, so the record cannot
    // be freed before the thread has begun.
    t->refCount = 2;
    atomicExchange(&t->state, THREAD_STARTING);
  }

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackSize > 0) {
    long minimum = PTHREAD_STACK_MIN;
    long bytes = stackSize < minimum ? minimum : stackSize;
    pthread_attr_setstacksize(&attr, static_cast<size_t>(bytes));
  }
  int rc = pthread_create(&t->thread, &attr, threadMain, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    debugPrintf("[WinThreadManager] Could not start a thread\n");
    t->refCount = 1;
    atomicExchange(&t->state, THREAD_TERMINATED);
    return nullptr;
  }
  t->started = true;

  if (progress && progress->DoesMessageProcessing()) {
    while (t->state.load() == THREAD_STARTING) {
      progress->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return t;
}

JobRecord *WinThreadManager::acquireJobRecord(int numThreads) {
  auto take = [numThreads](JobRecord *r) {
    if (!r->done) r->done = new Event(1);
    r->remaining = numThreads;
    r->inUse = 1;
    r->done->reset();
  };
  SectionGuard<CriticalSection> g(lock);
  jobRecords.rewind();
  while (JobRecord *r = jobRecords.next()) {
    SectionGuard<SpinCriticalSection> rg(r->lock);
    if (r->remaining == 0 && !r->inUse) {
      take(r);
      return r;
    }
  }
  JobRecord *r = jobRecords.append();
  SectionGuard<SpinCriticalSection> rg(r->lock);
  take(r);
  return r;
}

int WinThreadManager::run(int numThreads, MultiThreaded *job, ProgressCallback *progress, int showProgress) {
  // A negative count would queue nothing and wait for ever: it means "one
  // per processor", as 0 does.
  int n = numThreads > 0 ? numThreads : getNumProcessors();
  int abortWord = 0;
  if (progress) {
    progress->DumpMsg(0, MSG_THREADS, "Setting up %i thread(s)\n", n);
    progress->IncMsgIndent();
  }

  JobRecord *completion = acquireJobRecord(n);
  std::vector<ThreadRecord *> workers(n, nullptr);
  for (int i = 0; i < n; i++) {
    ThreadRecord *t = acquireThread(progress);
    if (!t) {
      finishSlice(completion);
      continue;
    }
    t->job = job;
    t->abortFlag = &abortWord;
    t->progress = 0;
    t->completion = completion;
    t->threadCount = n;
    t->index = i;
    t->lowPriority = lowPriority;
    workers[i] = t;
    t->post(MSG_RUN_SLICE);
  }

  // Slices of a short run end close together.
  IdleSpin &spin = IdleSpin::ofThisThread();
  const bool ended = spinFor(spin.limitAmong(n + 1), [completion] {
    return __atomic_load_n(&completion->remaining, __ATOMIC_ACQUIRE) == 0;
  });
  const auto since = std::chrono::steady_clock::now();
  if (!progress) {
    while (!completion->done->wait(200)) {
    }
  } else {
    for (;;) {
      if (completion->done->wait(200)) {
        progress->DecMsgIndent();
        progress->DumpMsg(0, MSG_THREADS, "Threads completed\n");
        if (progress->DoesMessageProcessing()) progress->ProcessMessages();
        break;
      }
      if (showProgress) {
        int sum = 0;
        for (ThreadRecord *t : workers)
          if (t) sum += atomicRead(&t->progress);
        progress->SetProgress(sum);
      }
      int a = progress->CheckForAbort();
      if (a != 0) {
        atomicExchange(&abortWord, a);
        progress->SetAbort(a);
      }
      if (progress->DoesMessageProcessing()) progress->ProcessMessages();
    }
  }
  // A wait that the spin did not cover is a sleep to learn from.
  if (!ended) spin.slept(std::chrono::steady_clock::now() - since);
  {
    SectionGuard<SpinCriticalSection> g(completion->lock);
    completion->inUse = 0;
  }
  return atomicRead(&abortWord);
}

void WinThreadManager::postJob(ThreadProcedure *procedure, void *argument) {
  ThreadRecord *t = acquireThread(nullptr);
  if (!t) {
    // No worker could be started: run the procedure here, so a caller that
    // waits for its result is never left waiting for work nobody does.
    try {
      procedure->run(argument);
    } catch (...) {
      debugPrintf("[WinThreadManager] Exception in a posted procedure (%s)\n", workerExceptionText());
    }
    return;
  }
  t->threadCount = 1;
  t->procedure = procedure;
  t->argument = argument;
  t->job = nullptr;
  t->abortFlag = nullptr;
  t->progress = 0;
  t->completion = nullptr;
  t->index = 0;
  t->lowPriority = lowPriority;
  t->post(MSG_RUN_PROCEDURE);
}

void WinThreadManager::terminateAll() {
  debugPrintf("[WinThreadManager] Terminating %i threads\n", threads.count());
  threads.rewind();
  while (ThreadRecord **slot = threads.next()) {
    ThreadRecord *t = *slot;
    t->post(MSG_TERMINATE);
    debugPrintf("[WinThreadManager] Waiting for LGL thread to finish...\n");
    auto start = std::chrono::steady_clock::now();
    while (t->state.load() != THREAD_TERMINATED &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2000))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (t->state.load() != THREAD_TERMINATED) {
      debugPrintf("[WinThreadManager] Thread did not terminate for the timeout interval\n");
      // It keeps its record alive and frees it when it ends.
      if (t->started) pthread_detach(t->thread);
    } else if (t->started) {
      // Past its last message the thread only lets go of the record.
      pthread_join(t->thread, nullptr);
    }
    releaseRecord(t);
  }
  threads.clear();
  jobRecords.clear();
  debugPrintf("[WinThreadManager] All threads terminated\n");
}

} // namespace LUtils
