// RTRenderThread: the body that the core's thread manager runs on every
// render thread of an engine run.
#pragma once

#include "utils/threads/locks.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

class LumoRenderer;
class RayServerInterface;
class RTImageBuffer;
class RTRenderer;

// One object serves all threads of one run; runRTEngine makes it, runs it
// and destroys it after every thread has returned. A thread stays in the run
// until the run's abort flag is set (by the core, when the render is
// aborted), waking every pollDelay.
class RTRenderThread : public MultiThreaded {
public:
  RTRenderThread(RTImageBuffer *image, RayServerInterface *rays, LumoRenderer *core, RTRenderer *renderer)
      : imageBuffer(image), rayServer(rays), coreRenderer(core), rtRenderer(renderer) {}

  void threadProc(int *abort, int *result, int threadIndex, int threadCount) override;

  RTImageBuffer *imageBuffer;
  RayServerInterface *rayServer;
  LumoRenderer *coreRenderer;
  RTRenderer *rtRenderer;
  // Held while a thread sets up its own state.
  SpinCriticalSection startLock;
};

} // namespace LUtils
