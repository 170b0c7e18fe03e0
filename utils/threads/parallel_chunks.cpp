// parallelChunks: one thread-manager run whose slices take chunk numbers
// from a shared counter until none is left.
#include "utils/threads/parallel_chunks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "utils/threads/thread_manager.h"

namespace LUtils {

namespace {

class ChunkSlices : public MultiThreaded {
public:
  ChunkSlices(size_t count, size_t grain, const std::function<void(size_t, size_t)> &body)
      : count_(count), grain_(grain), chunks_((count + grain - 1) / grain), body_(body) {}

  void threadProc(int *, int *, int, int) override { work(); }

  // Also called on the calling thread after the run: chunks that no slice
  // took (a run that could not start every worker) are done there.
  void work() {
    for (;;) {
      const size_t k = next_.fetch_add(1);
      if (k >= chunks_) return;
      if (failed_.load(std::memory_order_relaxed)) continue;
      try {
        body_(k * grain_, std::min(count_, (k + 1) * grain_));
      } catch (...) {
        std::lock_guard<std::mutex> g(lock_);
        if (!failure_) failure_ = std::current_exception();
        failed_.store(true);
      }
    }
  }

  void rethrow() {
    if (failure_) std::rethrow_exception(failure_);
  }

private:
  const size_t count_, grain_, chunks_;
  const std::function<void(size_t, size_t)> &body_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex lock_;
  std::exception_ptr failure_;
};

} // namespace

void parallelChunks(ThreadManager *manager, int threads, size_t count, size_t grain,
                    const std::function<void(size_t, size_t)> &body) {
  if (count == 0) return;
  if (grain == 0) grain = 1;
  const size_t chunks = (count + grain - 1) / grain;
  if (!manager || threads < 2 || chunks < 2) {
    for (size_t b = 0; b < count; b += grain) body(b, std::min(count, b + grain));
    return;
  }
  ChunkSlices slices(count, grain, body);
  manager->run(int(std::min<size_t>(size_t(threads), chunks)), &slices, nullptr, 0);
  slices.work();
  slices.rethrow();
}

} // namespace LUtils
