// The worker pool: slices and indexes, reuse of threads and completion
// records, abort polling, progress lines, failures inside jobs, termination.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/address_space_limit.h"
#include "tests/support/recording_progress.h"
#include "tests/support/sanitizer.h"
#include "utils/messages/debug.h"
#include "utils/messages/progress_callback.h"
#include "utils/threads/atomics.h"
#include "utils/threads/event.h"
#include "utils/threads/processors.h"
#include "utils/threads/win_thread_manager.h"

using namespace LUtils;

namespace {

int taskCount() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/task")) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') n++;
    closedir(d);
  }
  return n;
}

// Records the index, thread count and currentThreadIndex of every slice.
// With together set, no slice ends before all have begun, so the run holds
// one thread per slice at once (a fast worker may otherwise go idle and be
// handed a later slice of the same run).
struct IndexJob : MultiThreaded {
  ThreadManager *manager;
  bool together;
  std::atomic<int> arrived{0};
  std::mutex m;
  std::vector<int> indexes, reported, counts;
  std::set<std::thread::id> threads;
  explicit IndexJob(ThreadManager *tm, bool all = false) : manager(tm), together(all) {}
  void threadProc(int *, int *, int threadIndex, int numThreads) override {
    int cur = manager->currentThreadIndex();
    {
      std::lock_guard<std::mutex> g(m);
      indexes.push_back(threadIndex);
      reported.push_back(cur);
      counts.push_back(numThreads);
      threads.insert(std::this_thread::get_id());
    }
    arrived++;
    while (together && arrived.load() < numThreads) std::this_thread::yield();
  }
};

// Sums 1..n, each slice its own contiguous share chosen by its index.
struct SumJob : MultiThreaded {
  uint64_t n;
  std::vector<uint64_t> partial;
  SumJob(uint64_t total, int slices) : n(total), partial(slices, 0) {}
  void threadProc(int *, int *, int i, int count) override {
    uint64_t lo = n * i / count + 1, hi = n * (i + 1) / count, s = 0;
    for (uint64_t k = lo; k <= hi; k++) s += k;
    partial[i] = s;
  }
};

// Records the polling and progress calls of run besides its messages, and
// whether any of them came from another thread than the caller's.
struct PollingProgress : RecordingProgress {
  std::vector<int> progressValues, abortsSet;
  int indent = 0;
  std::function<int()> abortPoll = [] { return 0; };
  std::thread::id owner = std::this_thread::get_id();
  bool offThread = false;

  void note() {
    if (std::this_thread::get_id() != owner) offThread = true;
  }
  int SetProgress(int p) override {
    note();
    progressValues.push_back(p);
    return 0;
  }
  int CheckForAbort() override {
    note();
    return abortPoll();
  }
  int SetAbort(int v) override {
    note();
    abortsSet.push_back(v);
    return 0;
  }
  void IncMsgIndent() override {
    note();
    indent++;
  }
  void DecMsgIndent() override {
    note();
    indent--;
  }
};

struct ProcedureProbe : ThreadProcedure {
  ThreadManager *manager;
  Event finished{1};
  int index = -2;
  int nice = 0;
  size_t stack = 0;
  void *seenArgument = nullptr;
  bool throwIt = false;
  explicit ProcedureProbe(ThreadManager *tm) : manager(tm) {}
  int run(void *argument) override {
    index = manager->currentThreadIndex();
    seenArgument = argument;
    errno = 0;
    nice = getpriority(PRIO_PROCESS, gettid());
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
    bool fail = throwIt; // the probe may be gone once finished is set
    finished.set();
    if (fail) throw std::runtime_error("procedure failed");
    return 0;
  }
};

struct HeldManager {
  WinThreadManager *tm = static_cast<WinThreadManager *>(newThreadManager());
  ~HeldManager() { deleteThreadManager(tm); }
};

} // namespace

TEST(ThreadManager, RunZeroGivesOneSlicePerProcessor) {
  HeldManager m;
  IndexJob job(m.tm, true);
  EXPECT_EQ(m.tm->currentThreadIndex(), -1);
  EXPECT_EQ(m.tm->run(0, &job, nullptr, 0), 0);
  const int n = getNumProcessors();
  ASSERT_EQ(static_cast<int>(job.indexes.size()), n);
  std::multiset<int> seen(job.indexes.begin(), job.indexes.end());
  for (int i = 0; i < n; i++) EXPECT_EQ(seen.count(i), 1u) << i;
  EXPECT_EQ(job.reported, job.indexes); // currentThreadIndex matches inside each slice
  for (int c : job.counts) EXPECT_EQ(c, n);
  EXPECT_EQ(static_cast<int>(job.threads.size()), n);
  EXPECT_EQ(job.threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(m.tm->currentThreadIndex(), -1);
}

TEST(ThreadManager, ParallelSumIsExact) {
  HeldManager m;
  const uint64_t n = 100000000;
  const int slices = 4;
  SumJob job(n, slices);
  m.tm->run(slices, &job, nullptr, 0);
  uint64_t total = 0;
  for (uint64_t s : job.partial) total += s;
  EXPECT_EQ(total, n * (n + 1) / 2);
}

TEST(ThreadManager, SecondRunReusesThreadsAndCompletionRecord) {
  HeldManager m;
  IndexJob first(m.tm, true), second(m.tm, true);
  m.tm->run(3, &first, nullptr, 0);
  const int tasks = taskCount();
  EXPECT_EQ(m.tm->numThreadRecords(), 3);
  // run returns only once every thread of the run is idle again.
  m.tm->run(3, &second, nullptr, 0);
  EXPECT_EQ(taskCount(), tasks);
  EXPECT_EQ(m.tm->numThreadRecords(), 3);
  EXPECT_EQ(m.tm->numJobRecords(), 1);
  EXPECT_EQ(second.threads, first.threads);
  // A smaller run takes from the same pool.
  IndexJob third(m.tm);
  m.tm->run(2, &third, nullptr, 0);
  EXPECT_EQ(m.tm->numThreadRecords(), 3);
}

TEST(ThreadManager, NegativeCountMeansOnePerProcessor) {
  HeldManager m;
  IndexJob job(m.tm);
  RecordingProgress progress;
  EXPECT_EQ(m.tm->run(-1, &job, &progress, 0), 0);
  EXPECT_EQ(static_cast<int>(job.indexes.size()), getNumProcessors());
  ASSERT_FALSE(progress.messages.empty());
  EXPECT_EQ(progress.messages.front().text, "Setting up " + std::to_string(getNumProcessors()) + " thread(s)\n");
}

// Slices that publish progress and then wait for the abort word. The run
// polls for the abort every 200 ms, so the slices look at the word every
// millisecond instead of keeping their processors busy meanwhile.
struct AbortableJob : MultiThreaded {
  std::atomic<int> ready{0}, ended{0}, called{0};
  void threadProc(int *abortFlag, int *progress, int, int) override {
    called++;
    *progress = 1;
    ready++;
    while (atomicRead(abortFlag) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended++;
  }
};

TEST(ThreadManager, AbortIsPolledOnTheCallingThreadAndEveryoneFinishes) {
  HeldManager m;
  const int n = 3;
  AbortableJob job;
  PollingProgress progress;
  // Abort on the poll after the one that first saw every slice running, so
  // the progress reported just before the abort covers all slices.
  bool sawAll = false;
  progress.abortPoll = [&] {
    if (job.ready.load() < n) return 0;
    if (sawAll) return 5;
    sawAll = true;
    return 0;
  };
  EXPECT_EQ(m.tm->run(n, &job, &progress, 1), 5);
  EXPECT_EQ(job.called.load(), n);
  EXPECT_EQ(job.ended.load(), n);
  EXPECT_EQ(progress.abortsSet, std::vector<int>{5});
  ASSERT_FALSE(progress.progressValues.empty());
  EXPECT_EQ(progress.progressValues.back(), n);
  EXPECT_FALSE(progress.offThread);
  EXPECT_EQ(progress.indent, 0);
  ASSERT_EQ(progress.messages.size(), 2u);
  EXPECT_EQ(progress.at(30000), (std::vector<std::string>{"Setting up 3 thread(s)\n", "Threads completed\n"}));
  EXPECT_EQ(progress.messages[0].format, "Setting up %i thread(s)\n");
  EXPECT_EQ(progress.messages[0].first, 0);
  EXPECT_EQ(progress.messages[1].first, 0);
}

struct ThrowingJob : MultiThreaded {
  std::atomic<int> calls{0};
  void threadProc(int *, int *, int threadIndex, int) override {
    calls++;
    if (threadIndex == 1) throw std::runtime_error("slice failed");
    if (threadIndex == 2) throw 7;
  }
};

TEST(ThreadManager, ExceptionsInJobsEndOnlyTheirSlice) {
  HeldManager m;
  DebugCapture capture;
  ThrowingJob job;
  EXPECT_EQ(m.tm->run(3, &job, nullptr, 0), 0);
  EXPECT_EQ(job.calls.load(), 3);
  ProcedureProbe probe(m.tm);
  probe.throwIt = true;
  m.tm->postJob(&probe, nullptr);
  ASSERT_TRUE(probe.finished.wait(10000));
  // The pool still works afterwards, on the same threads.
  IndexJob after(m.tm);
  m.tm->run(3, &after, nullptr, 0);
  EXPECT_EQ(after.indexes.size(), 3u);
  m.tm->terminateAll();
  const std::string text = capture.text();
  // The trace says what was thrown.
  EXPECT_NE(text.find("[WinThreadManager] Exception in slice 1 (slice failed)"), std::string::npos) << text;
  EXPECT_NE(text.find("[WinThreadManager] Exception in slice 2 (an exception of unknown type)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[WinThreadManager] Exception in a posted procedure (procedure failed)"), std::string::npos)
      << text;
}

TEST(ThreadManager, PostedProcedureRunsAsIndexZero) {
  HeldManager m;
  ProcedureProbe probe(m.tm);
  int token = 0;
  m.tm->postJob(&probe, &token);
  ASSERT_TRUE(probe.finished.wait(10000));
  EXPECT_EQ(probe.index, 0);
  EXPECT_EQ(probe.seenArgument, &token);
  // Another manager's worker is not one of ours.
  HeldManager other;
  ProcedureProbe foreign(m.tm);
  other.tm->postJob(&foreign, nullptr);
  ASSERT_TRUE(foreign.finished.wait(10000));
  EXPECT_EQ(foreign.index, -1);
}

TEST(ThreadManager, LowPriorityAndStackSizeReachTheWorker) {
  HeldManager m;
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, gettid());
  m.tm->setLowPriority(1);
  m.tm->setStackSize(4 << 20);
  ProcedureProbe probe(m.tm);
  m.tm->postJob(&probe, nullptr);
  ASSERT_TRUE(probe.finished.wait(10000));
  EXPECT_EQ(probe.nice, base < 19 ? base + 1 : 19); // niceness ends at 19
  EXPECT_GE(probe.stack, static_cast<size_t>(4 << 20));
}

// When no worker thread can be started (here: a stack larger than the address
// space left), a posted procedure runs on the posting thread instead of being
// lost, so whoever waits for it is not left waiting.
TEST(ThreadManager, PostedProcedureRunsInPlaceWhenNoThreadStarts) {
  if (LumoTest::underAddressSanitizer())
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HeldManager m;
    if (!LumoTest::limitAddressSpace(64u << 20)) _exit(3);
    m.tm->setStackSize(1 << 30);
    struct InPlace : ThreadProcedure {
      std::thread::id ranOn;
      int run(void *) override {
        ranOn = std::this_thread::get_id();
        return 0;
      }
    } procedure;
    m.tm->postJob(&procedure, nullptr);
    _exit(procedure.ranOn == std::this_thread::get_id() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ThreadManager, ConcurrentRunsUseSeparateThreadsAndRecords) {
  HeldManager m;
  Event release(1);
  std::atomic<int> startedA{0};
  struct Blocking : MultiThreaded {
    Event *release;
    std::atomic<int> *started;
    std::mutex mu;
    std::set<std::thread::id> threads;
    void threadProc(int *, int *, int, int) override {
      {
        std::lock_guard<std::mutex> g(mu);
        threads.insert(std::this_thread::get_id());
      }
      (*started)++;
      release->wait(-1);
    }
  } a;
  a.release = &release;
  a.started = &startedA;
  std::thread runner([&] { m.tm->run(2, &a, nullptr, 0); });
  while (startedA.load() < 2) std::this_thread::yield();
  IndexJob b(m.tm);
  m.tm->run(2, &b, nullptr, 0);
  release.set();
  runner.join();
  for (auto id : b.threads) EXPECT_EQ(a.threads.count(id), 0u);
  EXPECT_EQ(m.tm->numThreadRecords(), 4);
  EXPECT_EQ(m.tm->numJobRecords(), 2);
}

TEST(ThreadManager, TerminateAllTraces) {
  {
    HeldManager m;
    DebugCapture capture;
    m.tm->terminateAll();
    EXPECT_EQ(capture.text(), "[WinThreadManager] Terminating 0 threads\n"
                              "[WinThreadManager] All threads terminated\n");
  }
  DebugCapture capture;
  {
    HeldManager m;
    IndexJob job(m.tm, true); // two threads, however the slices are scheduled
    m.tm->run(2, &job, nullptr, 0);
    m.tm->terminateAll();
    EXPECT_EQ(m.tm->numThreadRecords(), 0);
  }
  const std::string text = capture.text();
  auto count = [&](const std::string &s) {
    int c = 0;
    for (size_t p = text.find(s); p != std::string::npos; p = text.find(s, p + 1)) c++;
    return c;
  };
  EXPECT_EQ(text.rfind("[WinThreadManager] Constructor.\n", 0), 0u) << text;
  EXPECT_EQ(count("[WinThreadManager] Terminating 2 threads\n"), 1);
  EXPECT_EQ(count("[WinThreadManager] Waiting for LGL thread to finish...\n"), 2);
  EXPECT_EQ(count("[WinThreadManager] Terminating thread 0\n"), 1);
  EXPECT_EQ(count("[WinThreadManager] Terminating thread 1\n"), 1);
  EXPECT_EQ(count("[WinThreadManager] Thread is terminating\n"), 2);
  EXPECT_EQ(count("[WinThreadManager] Thread did not terminate"), 0);
  // The destructor terminates again, now with no threads left.
  EXPECT_EQ(count("[WinThreadManager] Destructor.\n[WinThreadManager] Terminating 0 threads\n"
                  "[WinThreadManager] All threads terminated\n"),
            1);
  deleteThreadManager(nullptr);
}
