// RTRendererData: the engine's distributed-render task, the hub every render
// thread (local, or on a slave through the core) asks for render data: a work
// order, followed by the compressed scene changes when the requester is
// behind the scene. It owns the image buffer, which takes finished samples.
#pragma once

#include <atomic>

#include "lumo/distributed_task.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_stream.h"
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "utils/math/color.h"
#include "utils/threads/locks.h"

namespace LUtils {

class LumoRenderer;
class LumoVFB;
class RTRenderer;

// getRenderData runs on render threads and on the core's network threads,
// serialised by `lock`; setRenderData takes no hub lock (the image buffer
// locks itself). `active` and `distributedMode` are written by the run
// control and RTEngineInterface and polled by the hub and render threads.
class RTRendererData : public DRTask {
public:
  explicit RTRendererData(RTRenderer *owner) : renderer(owner) {}

  // The colour multiplier of the renderer's sequence camera.
  void readRendererValue(LumoRenderer *core) override;
  void stop() override { active.store(0); }
  // Also takes the distributed transport's frame size from its settings.
  void start() override;
  void halt() override { stop(); }
  // 0: *buffer (malloc) holds the 88-byte work order, then, when the
  // requester must catch up with the scene, the changes' length (u32) and
  // their zlib stream: at most changePartLimit bytes of them, the records
  // from requesterIndex on that fit, the stream's data index saying how far
  // they reach. A record that alone is larger is never sent: a warning names
  // it, and the stream skips it. 2: nothing now (hub inactive, or the image
  // refused).
  int getRenderData(const unsigned char *requester, int requesterIndex, int reserved, int frame, void **buffer,
                    int *size) override;
  // 4 while the hub is inactive; otherwise the samples go to the image: 0.
  // Items beyond the `bytes` given (17 each) are never read.
  int setRenderData(int reserved, int count, int restart, int epoch, const void *items, int bytes) override;

  RTRenderer *renderer;
  RTImageBuffer imageBuffer;
  std::atomic<LumoRenderer *> coreRenderer{nullptr};
  Color cameraColorMultiplier{1.0f};
  // The command-queue index the local scene has reached.
  std::atomic<int> dataIndex{0};
  SpinCriticalSection lock;
  std::atomic<int> distributedMode{0};
  LumoVFB *frameBuffer = nullptr;
  std::atomic<int> active{0};
  int taskId = 0;
  // The most bytes of uncompressed changes one order carries, at most what a
  // requester's reader takes (kChangeBytesLimit); for a slave also no more
  // than fits, however little it compresses, a frame of the distributed
  // transport with the order. Set before the hub starts.
  uint32_t changePartLimit = kChangeBytesLimit;
  std::atomic<uint32_t> frameBytes{UINT32_MAX};

private:
  // The record last refused as too large, so that each is named once.
  uint32_t refusedChange = UINT32_MAX;
};

} // namespace LUtils
