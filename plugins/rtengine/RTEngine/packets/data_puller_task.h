// DataPullerTask: keeps a render thread's packet queue fed from the cache and
// drops the queued packets when the image restarts.
#pragma once

#include "plugins/rtengine/RTEngine/packets/packet_cache_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_queue_task.h"

namespace LUtils {

class RTImageBuffer;
class TaskRunner;

// A task without batches; everything happens when it is asked whether it is
// idle. Registers with its runner when made. One thread.
class DataPullerTask : public Task {
public:
  DataPullerTask(TaskRunner *runner, PacketRaysQueueTask<kPacketRays> *queue, PacketRaysCacheTask<kPacketRays> *cache,
                 RTImageBuffer *image, int threadIndex);

  void runTopBatch(bool) override {}
  void pushBatch() override {}
  // Honours a restart, then: idle when there is nothing to trace.
  bool isIdle() override;
  void popBatch() override {}

  // True when a packet waits in the queue, after flushing the cache into it
  // when the queue was empty.
  bool hasWork();
  // When the image buffer signals a restart: drops every queued packet and
  // acknowledges for this thread.
  void resetCheck();

  PacketRaysQueueTask<kPacketRays> *queue;
  PacketRaysCacheTask<kPacketRays> *cache;
  RTImageBuffer *imageBuffer;
  int threadIndex;
};

} // namespace LUtils
