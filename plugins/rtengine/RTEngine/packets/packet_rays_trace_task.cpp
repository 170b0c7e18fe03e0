// Tracing the queued packets.
#include "plugins/rtengine/RTEngine/packets/packet_rays_trace_task.h"

#include "plugins/rtengine/RTEngine/packets/packet_tracer.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

namespace LUtils {

// Moves queued packets through the tracer to the shading task, in one loop that runs on a level's
// first call.
PacketRaysTraceTask::PacketRaysTraceTask(TaskRunner *runner, PacketTracer *t, int thread, SimpleTask<PacketHandle> *s,
                                         PacketRaysQueueTask<kPacketRays> *q, DataPullerTask *p)
    : tracer(t), threadIndex(thread), shader(s), queue(q), puller(p) {
  if (runner) runner->addTask(this);
}

int PacketRaysTraceTask::processBatch(bool first, RTRay *, int) {
  if (!first) return 0;
  puller->resetCheck();
  // popFront throws on an empty queue, so hasWork may be true only while a packet is queued; the
  // check is therefore reset before each test.
  while (puller->hasWork()) {
    PacketHandle *slot = shader->pushEmpty();
    PacketHandle packet = queue->popFront();
    if (tracer) tracer->tracePacket(threadIndex, *packet);
    *slot = packet;
    puller->resetCheck();
  }
  return 0;
}

} // namespace LUtils
