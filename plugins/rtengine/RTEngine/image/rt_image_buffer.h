// RTImageBuffer: the progressive image of one engine run. It hands out runs
// of the image's sample sequence as work orders, counts them since the last
// restart and keeps the restart hand-shake with the render threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "utils/threads/event.h"
#include "utils/threads/locks.h"

namespace LUtils {

class RTRenderer;
class ThreadManager;

// `lock` guards the counters; the flags are set by one thread and polled by
// another. Threads: render threads and the core's network threads (work
// orders through the render-data hub), the GUI thread and the scene-change
// applier (restart requests). Counts are samples.
class RTImageBuffer {
public:
  RTImageBuffer();
  RTImageBuffer(const RTImageBuffer &) = delete;
  RTImageBuffer &operator=(const RTImageBuffer &) = delete;

  // Prepares a run of a width x height image for renderer (before the run's
  // threads start): the level sizes, the counters and a first restart.
  void setup(int width, int height, void *window, ThreadManager *threadManager, RTRenderer *renderer);
  // Ends the run: raises the stop request and waits while the refresh loop
  // still runs.
  void stop();
  // Asks for a fresh progressive image (camera or scene changed).
  void requestRestart() { restartRequested.store(1); }

  // Fills the work order at buffer (88 bytes) with the process camera, the
  // next `samples` samples and the renderer's settings, and advances the
  // hand-out count; false when the image refuses to hand out work now.
  bool packWorkOrder(unsigned char *buffer, int64_t samples);
  // A sample bundle (count items of 17 bytes) of a work order with that
  // restart count and epoch; bundles of another epoch are dropped.
  void takeSamples(const unsigned char *items, int count, int restartCount, uint32_t epoch);

  // One automatic-reset event per render thread, which a thread signals
  // when it has dropped its queued packets after a restart.
  void setThreadEvents(int count);
  int threadEventCount() const { return int(threadEvents.size()); }
  // The restart hand-shake: the restart raises the reset signal, each render
  // thread drops its queued packets and acknowledges, the restart clears it.
  void signalReset() { resetEvent.set(); }
  void clearReset() { resetEvent.reset(); }
  // True while a restart waits for the render threads (polled, no wait).
  bool resetSignalled() { return resetEvent.wait(0); }
  void acknowledgeReset(int threadIndex);
  // Whether thread threadIndex has acknowledged, waiting at most timeoutMs.
  bool acknowledged(int threadIndex, int timeoutMs);

  int width = 0;
  int height = 0;
  SpinCriticalSection lock;
  // Samples handed out since the last restart, and their count at it.
  uint64_t handedOut = 0;
  uint64_t restartSample = 0;
  // Sample rate: samples since rateTick (milliseconds of the steady clock).
  uint64_t rateSamples = 0;
  uint32_t rateTick = 0;
  float samplesPerSecond = 0.0f;
  std::atomic<int> stopRequested{0};
  std::atomic<int> restartRequested{0};
  std::atomic<int> running{0};
  int restartCount = 0;
  RTRenderer *renderer = nullptr;
  void *window = nullptr;
  // levelStart[L]: sample positions of the levels 64 down to L together
  // (one sample per position): a tile each for L >= 1, every pixel for 0.
  uint64_t levelStart[65] = {};
  // The epoch of the image's samples; 0xFFFFFFFF until the first restart.
  uint32_t epoch = 0xFFFFFFFFu;
  // Bundle items taken for the current epoch.
  uint64_t itemsTaken = 0;

  static uint32_t tickMs();

private:
  void restartCounters();

  Event resetEvent{1};
  std::vector<std::unique_ptr<Event>> threadEvents;
};

} // namespace LUtils
