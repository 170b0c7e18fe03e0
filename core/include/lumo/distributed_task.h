// DRTask: an object that a plug-in registers with the renderer for one
// render (LumoPluginRenderer::registerDistributedTask), through which the
// render threads of the client and of every slave ask the client for render
// data and hand results back to it.
#pragma once

#include <cstdint>

namespace LUtils {

class LumoRenderer;

// Bytes of a requester address: IPv4 address, port (both in network order)
// and two zero bytes; all zero for a request made on the client itself.
constexpr int kRequesterBytes = 8;

// Results of getRenderData.
enum RenderDataResult : int {
  kRenderDataReady = 0,  // a buffer was handed out
  kRenderDataFailed = 1, // the request cannot be served: stop asking
  kRenderDataLater = 2,  // nothing for the requester now: ask again later
};
// Result of setRenderData when the task does not take data now.
constexpr int kRenderDataInactive = 4;

// Implemented by the plug-in; called on the client only, from render
// threads and from the transport's network threads, several at once. The
// virtual operations keep this order.
class DRTask {
public:
  virtual void reserved0() {}
  virtual void reserved1() {}
  // Before the render's first request: the task reads what it needs of the
  // renderer (its camera, its settings).
  virtual void readRendererValue(LumoRenderer *) {}
  // The render has ended.
  virtual void stop() {}
  // The render begins; requests follow.
  virtual void start() {}
  // The render was cut off (aborted, failed or its client went away).
  virtual void halt() { stop(); }
  // Render data for a requester that has reached dataIndex of the task's
  // data. 0 with *buffer from malloc (freed by the core) and *size its bytes;
  // 2 nothing now; anything else ends the requester's work.
  virtual int getRenderData(const unsigned char *requester, int dataIndex, int reserved, int frame, void **buffer,
                            int *size) {
    (void)requester, (void)dataIndex, (void)reserved, (void)frame;
    *buffer = nullptr;
    *size = 0;
    return kRenderDataLater;
  }
  // count items of 17 bytes each (bytes = 17 * count) for the task's image:
  // 0 taken, 4 the task takes nothing now.
  virtual int setRenderData(int reserved, int count, int restart, int epoch, const void *items, int bytes) {
    (void)reserved, (void)count, (void)restart, (void)epoch, (void)items, (void)bytes;
    return kRenderDataInactive;
  }
  virtual void reserved8() {}
  virtual ~DRTask() = default;
};

// Bytes of one item of setRenderData.
constexpr int kRenderDataItemBytes = 17;

} // namespace LUtils
