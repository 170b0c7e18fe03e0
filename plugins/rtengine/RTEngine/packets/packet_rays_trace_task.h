// PacketRaysTraceTask: pulls a render thread's queued packets, traces them and
// hands them to the shading task.
#pragma once

#include "plugins/rtengine/RTEngine/packets/data_puller_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"
#include "plugins/rtengine/RTEngine/ray/rt_ray.h"
#include "plugins/rtengine/RTEngine/tasks/task.h"

namespace LUtils {

class PacketTracer;
class TaskRunner;

// Never receives items of its own; it works while the data puller has work.
// Registers with its runner when made. One thread.
class PacketRaysTraceTask : public SimpleTask<RTRay> {
public:
  PacketRaysTraceTask(TaskRunner *runner, PacketTracer *tracer, int threadIndex, SimpleTask<PacketHandle> *shader,
                      PacketRaysQueueTask<kPacketRays> *queue, DataPullerTask *puller);

  // On the first call of a level, traces every packet the queue gives (fed
  // from the cache as it drains) and hands each to the shading task.
  int processBatch(bool first, RTRay *items, int count) override;
  bool isIdle() override { return !puller->hasWork(); }

  PacketTracer *tracer;
  int threadIndex;
  SimpleTask<PacketHandle> *shader;
  PacketRaysQueueTask<kPacketRays> *queue;
  DataPullerTask *puller;
};

} // namespace LUtils
