// RTImageBuffer: the progressive image of one engine run. It decides which
// pixel every sample of the image's endless sample sequence belongs to (64
// preview passes of one sample per 8 x 8 tile, then passes over every pixel,
// both in Hilbert-curve order), hands out runs of that sequence as work
// orders, takes finished samples back into its sample store, restarts the
// image when the camera or the scene changes, and refreshes the display
// from a loop of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "plugins/rtengine/RTEngine/image/sub_sample_store.h"
#include "utils/threads/event.h"
#include "utils/threads/locks.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

class LumoRenderer;
class ProgressCallback;
class RTImageBuffer;
class RTRenderer;
struct RayPacket;
struct SampleRecord;
struct WorkOrder;

// What shows the image: merged samples to the window image or the frame
// buffer, and the refresh loop's redraw. Called under the image buffer's lock
// (show) or from the refresh loop (refresh). refresh must not wait for the
// GUI thread: a run on the GUI thread waits there for the loop in stop().
class RTImageOutput {
public:
  // fromClients: the merge of mergeClients (rows to the frame buffer where
  // it offers them), else of takeSamples.
  virtual void show(RTImageBuffer &image, bool fromClients) = 0;
  virtual void refresh(RTImageBuffer &image) = 0;

protected:
  ~RTImageOutput() = default;
};

// A pixel or tile of a level list.
struct LevelPoint {
  uint16_t x = 0, y = 0;
};

// `lock` guards the fields; the store's lock is taken after it, never before.
// Threads: render threads (nextSamples, takeSamples, mergeClients,
// shareSamples, requestRestart), the core's network threads (work orders
// through the hub, bundles through setRenderData), the refresh loop and the
// GUI thread (restart requests). Counts are samples.
class RTImageBuffer : public ThreadProcedure {
public:
  // Lens numbers per render thread (256 bytes): one per ray of a packet.
  static constexpr size_t kLensFloats = 64;

  RTImageBuffer();
  ~RTImageBuffer();
  RTImageBuffer(const RTImageBuffer &) = delete;
  RTImageBuffer &operator=(const RTImageBuffer &) = delete;

  // Prepares a run of a width x height image for renderer (before the run's
  // threads start): tile patterns, level lists and sizes, sharing, the store,
  // a first restart and, with a thread manager, the refresh loop.
  void setup(int width, int height, void *window, ThreadManager *threadManager, RTRenderer *renderer);
  // Ends the run: raises the stop request, which wakes the refresh loop at
  // once, and waits for the loop's end.
  void stop();
  // Asks for a fresh progressive image; the refresh loop restarts.
  void requestRestart() { restartRequested.store(1); }
  // The refresh loop (posted by setup): refreshes the output every refresh
  // interval until a stop.
  int run(void *) override;
  // The restart itself: waits at most 66 ms for the render threads to drop
  // their packets, then drops every sample at once (a new epoch).
  void restart();

  // Fills the work order at buffer (88 bytes) with the process camera, the
  // next `samples` samples and the renderer's settings, and advances the
  // hand-out count; false when the image refuses to hand out work now.
  bool packWorkOrder(unsigned char *buffer, int64_t samples);
  // Places the order's samples: record j gets sample firstSample + j; every
  // eighth sample the last eight positions go to xBlock and yBlock.
  void nextSamples(SampleRecord *records, double *xBlock, double *yBlock, const WorkOrder &order);
  // A sample bundle (count items of 17 bytes) of a work order with that
  // restart count and epoch; bundles of another epoch are dropped, and so
  // is one that cannot lock the store within 2 s.
  void takeSamples(const unsigned char *items, int count, int restartCount, uint32_t epoch);
  // Merges what local client processes delivered and shows it.
  void mergeClients();
  // On a process that shares its store but does not display: drops its own
  // slots after a reset of the displaying process.
  void shareSamples();
  // The fewest samples any pixel shows since the last restart: how far the
  // progressive image has come (hosts and tests end a run on it).
  int pixelSamplesShown();
  // Whether any sample reached the image since the last restart (or an
  // output showed it).
  bool tookSamples();
  // The image as it stands through out (under the locks an output needs).
  void showNow(RTImageOutput &out);
  // Appends n camera rays for records[0 .. n) at (xs, ys) to the packet.
  void generateCameraRays(RayPacket &packet, int n, SampleRecord *records, const double *xs, const double *ys,
                          LumoRenderer *core, int threadIndex, const WorkOrder &order);

  // One automatic-reset event per render thread, which a thread signals
  // when it has dropped its queued packets after a restart.
  void setThreadEvents(int count);
  int threadEventCount() const { return int(threadEvents.size()); }
  void signalReset() { resetEvent.set(); }
  void clearReset() { resetEvent.reset(); }
  // True while a restart waits for the render threads (polled, no wait).
  bool resetSignalled() { return resetEvent.wait(0); }
  void acknowledgeReset(int threadIndex);
  // Whether thread threadIndex has acknowledged, waiting at most timeoutMs.
  bool acknowledged(int threadIndex, int timeoutMs);

  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgbImage;
  SubSampleStore store;
  SpinCriticalSection lock;
  // Samples handed out since the last restart, and their count at it;
  // 64-bit, or the schedule falls back into the preview levels after 2^32.
  uint64_t handedOut = 0;
  uint64_t restartSample = 0;
  void *window = nullptr;
  // Sample rate: samples since rateTick (milliseconds of the steady clock).
  uint64_t rateSamples = 0;
  uint32_t rateTick = 0;
  float samplesPerSecond = 0.0f;
  // The refresh loop's stop request, and whether the loop runs (from its
  // posting to its end): both changed under loopLock, where loopWake wakes
  // the loop for a stop and stop() for the loop's end.
  std::atomic<int> stopRequested{0};
  std::atomic<int> restartRequested{0};
  std::atomic<int> running{0};
  std::mutex loopLock;
  std::condition_variable loopWake;
  int restartCount = 0;
  RTRenderer *renderer = nullptr;
  RTImageOutput *output = nullptr;
  // The run's progress (set before setup, cleared after stop): the refresh
  // loop reports how far the image's first whole pass has come since the
  // last restart, in thousandths of the pixels that show a sample, and
  // kFirstPassTotal once every pixel does.
  ProgressCallback *progress = nullptr;
  static constexpr int kFirstPassTotal = 1000;
  // List 0: every pixel; list 1: every tile; each in Hilbert-curve order.
  std::vector<LevelPoint> levelLists[2];
  int tilesX = 0;
  // levelStart[L]: sample positions of the levels 64 down to L together
  // (one sample per position): a tile each for L >= 1, every pixel for 0.
  uint64_t levelStart[65] = {};
  // Lens numbers of the camera rays, 64 floats per render thread each.
  std::vector<float> lensSamplesA, lensSamplesB;
  bool sharing = false;
  // Bundle items filed for the current epoch.
  uint64_t itemsTaken = 0;
  // How long a bundle waits for the shared store before it is dropped.
  unsigned bundleLockMs = 2000;

  static uint32_t tickMs();

private:
  void restartLocked();
  // Raises the stop request and waits for the refresh loop's end.
  void endLoop();
  bool slave() const;
  // Merges every ready slot; whether any was.
  bool mergeReady();
  void decideSharing();
  // The first whole pass as progress: from 0 at a (re)start; its share now
  // (read before a refresh, reported after it, so that the refresh shows
  // what was reported); the report of a changed share.
  void beginFirstPass();
  int firstPassShare();
  void reportFirstPass(int share);

  ThreadManager *threadManager = nullptr;
  int firstPassReported = 0;
  Event resetEvent{1};
  std::vector<std::unique_ptr<Event>> threadEvents;
};

} // namespace LUtils
