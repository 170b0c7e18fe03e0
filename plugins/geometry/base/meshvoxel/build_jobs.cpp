// Running-job count, busy flags and failure hand-over of the parallel builds.
#include "plugins/geometry/base/meshvoxel/build_jobs.h"

#include <cmath>

namespace LUtils {

namespace {
std::atomic<int> poolFailCountdown{0};
}

void setBuildPoolFailure(int n) { poolFailCountdown.store(n > 0 ? n : 0); }

bool buildPoolAllocationFails() {
  int v = poolFailCountdown.load();
  while (v > 0 && !poolFailCountdown.compare_exchange_weak(v, v - 1)) {
  }
  return v == 1;
}

void BuildJobs::begin(ThreadManager *manager) {
  manager_ = manager;
  running_.store(0);
  error_ = nullptr;
}

bool BuildJobs::claim(int *busy) {
  lock_.enter();
  bool free = *busy == 0;
  *busy = 1;
  lock_.leave();
  return free;
}

void BuildJobs::unclaim(int *busy) {
  lock_.enter();
  *busy = 0;
  lock_.leave();
}

void BuildJobs::start(ThreadProcedure *job) {
  lock_.enter();
  running_++;
  lock_.leave();
  manager_->postJob(job, nullptr);
}

void BuildJobs::fail() {
  std::lock_guard<std::mutex> guard(doneMutex_);
  if (!error_) error_ = std::current_exception();
}

void BuildJobs::finish(int *busy) {
  // Counting down under the waiter's mutex means the waiter cannot miss the
  // last job, and cannot return (and free this object) before notify_all.
  std::lock_guard<std::mutex> guard(doneMutex_);
  lock_.enter();
  *busy = 0;
  int left = --running_;
  lock_.leave();
  if (left == 0) doneCondition_.notify_all();
}

float widenBelow(float x) {
  int e;
  std::frexp(x, &e);
  return x - std::ldexp(1.0f, e - 13);
}

float widenAbove(float x) {
  int e;
  std::frexp(x, &e);
  return x + std::ldexp(1.0f, e - 13);
}

void reportBuildRecords(ProgressCallback *progress, int n, size_t recordSize) {
  if (!progress) return;
  long long bytes = (long long)n * (long long)recordSize;
  progress->DumpMsg(0, 30000, "Allocating memory for build data of %i faces (%lli bytes, %.1f MB).\n", n, bytes,
                    double(float(bytes) * (1.0f / 1048576.0f)));
}

} // namespace LUtils
