// WinThreadManager, the one ThreadManager implementation, and the records it
// keeps: one ThreadRecord per worker thread, one JobRecord per running job.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "utils/memory/sequence.h"
#include "utils/threads/event.h"
#include "utils/threads/locks.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

// Codes of the messages queued to a worker; other codes are taken and ignored.
enum ThreadMessageCode {
  MSG_RUN_SLICE = 4096,     // run this thread's slice of the current job
  MSG_TERMINATE = 4097,     // end the thread
  MSG_RUN_PROCEDURE = 4098, // run the posted procedure
};

// Worker states.
enum ThreadState {
  THREAD_IDLE = 0,
  THREAD_WORKING = 1,
  THREAD_TERMINATED = 2,
  THREAD_HANDED_OUT = 3,
  THREAD_STARTING = 4,
};

struct ThreadMessage {
  int32_t code;
  ThreadMessage *next;
};

// Completion record of one run: the slices not yet finished and the event
// set when the last one finishes. Reused by later runs once free.
struct JobRecord {
  SpinCriticalSection lock;
  int32_t remaining = 0;
  Event *done = nullptr; // manual reset, created on first use
  int inUse = 0;         // held by a run that has not returned yet
  JobRecord() = default;
  ~JobRecord();
  JobRecord(const JobRecord &) = delete;
  JobRecord &operator=(const JobRecord &) = delete;
};

class WinThreadManager;

// One per worker thread, on its own cache lines. The job fields are written
// by the thread that hands out work before it queues the message, and read
// by the worker after it takes the message (the queue lock orders them).
struct alignas(128) ThreadRecord {
  MultiThreaded *job = nullptr;
  int *abortFlag = nullptr;
  int progress = 0;
  int index = 0;
  std::atomic<int> state{THREAD_STARTING};
  pthread_t thread{};
  JobRecord *completion = nullptr;
  int threadCount = 0;
  WinThreadManager *manager;
  ThreadProcedure *procedure = nullptr;
  void *argument = nullptr;
  // FIFO of messages; nodes come from the pool and are recycled through
  // freeNodes.
  Sequence<ThreadMessage> nodePool{100};
  ThreadMessage *head = nullptr;
  ThreadMessage *tail = nullptr;
  ThreadMessage *freeNodes = nullptr;
  std::atomic<int> queued{0}; // changed under queueLock, read without it
  Event wakeUp{0};
  SpinCriticalSection queueLock;
  // Holders: the manager and the running thread; the last one frees it.
  std::atomic<int> refCount{1};
  int lowPriority = 0; // priority for the work of the next message
  bool started = false;

  explicit ThreadRecord(WinThreadManager *owner) : manager(owner) {}
  void post(int code);
  // The next message's code; waits for one. `among`: the threads of the
  // last run this thread served, its caller included, which the idle spin
  // is weighed against.
  int take(int among);
};

class WinThreadManager final : public ThreadManager {
public:
  WinThreadManager();
  ~WinThreadManager();
  WinThreadManager(const WinThreadManager &) = delete;
  WinThreadManager &operator=(const WinThreadManager &) = delete;

  void terminateAll() override;
  int run(int numThreads, MultiThreaded *job, ProgressCallback *progress, int showProgress) override;
  void setLowPriority(int flag) override { lowPriority = flag; }
  void postJob(ThreadProcedure *procedure, void *argument) override;
  void setStackSize(int bytes) override { stackSize = bytes; }
  int currentThreadIndex() override;

  // Worker threads started and not yet terminated, and completion records
  // made so far: both only grow to the largest number used at one time.
  int numThreadRecords();
  int numJobRecords();

private:
  ThreadRecord *acquireThread(ProgressCallback *progress);
  JobRecord *acquireJobRecord(int numThreads);
  static void *threadMain(void *record);

  Sequence<ThreadRecord *> threads{10};
  Sequence<JobRecord> jobRecords{10};
  CriticalSection lock;
  int lowPriority = 0;
  int stackSize = 0;
};

} // namespace LUtils
