// RTRenderThread: the body that the core's thread manager runs on every
// render thread of an engine run: fetch render data, apply scene changes at
// the barrier, render work orders through the thread's task graph.
#pragma once

#include <atomic>
#include <cstddef>

#include "utils/threads/locks.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

class LumoRenderer;
class RayServerInterface;
class RTImageBuffer;
class RTRenderer;
struct WorkOrder;

// One object serves all threads of one run; runRTEngine makes it, runs it
// and destroys it after every thread has returned. Each thread keeps its
// task graph on its own stack. Scene changes are applied by one thread while
// every other thread of the run stands at the barrier (waitingThreads counts
// them, the updating thread included).
class RTRenderThread : public MultiThreaded {
public:
  // How often a thread held at the barrier looks whether the update ended.
  static constexpr int kBarrierStepMs = 20;

  RTRenderThread(RTImageBuffer *image, RayServerInterface *rays, LumoRenderer *core, RTRenderer *renderer)
      : imageBuffer(image), rayServer(rays), coreRenderer(core), rtRenderer(renderer) {}

  // Returns through *result 0; leaves when *abort is set (by the core, or by
  // a thread whose fetch failed).
  void threadProc(int *abort, int *result, int threadIndex, int threadCount) override;

  // The barrier step for render data of `size` bytes that arrived with
  // `fetched` (0 for data): waits while another thread updates, or, when the
  // data carries changes, waits for every thread and applies them. True when
  // the thread took part in an update (its work order is not rendered).
  bool sceneBarrier(int *abort, int fetched, const unsigned char *data, size_t size, int threadCount);

  RTImageBuffer *imageBuffer;
  RayServerInterface *rayServer;
  LumoRenderer *coreRenderer;
  RTRenderer *rtRenderer;
  // Held while a thread sets up its own state.
  SpinCriticalSection startLock;
  std::atomic<int> waitingThreads{0};
  std::atomic<int> updateInProgress{0};
  CriticalSection barrierLock;
};

} // namespace LUtils
