// Feeding the packet queue from the cache.
#include "plugins/rtengine/RTEngine/packets/data_puller_task.h"

#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

namespace LUtils {

// Polling drives everything here: isIdle first honours a signalled image restart, then hasWork
// looks for queued packets and, when there are none, moves the cached rays into the queue.
DataPullerTask::DataPullerTask(TaskRunner *runner, PacketRaysQueueTask<kPacketRays> *q,
                               PacketRaysCacheTask<kPacketRays> *c, RTImageBuffer *image, int thread)
    : queue(q), cache(c), imageBuffer(image), threadIndex(thread) {
  if (runner) runner->addTask(this);
}

bool DataPullerTask::isIdle() {
  resetCheck();
  return !hasWork();
}

bool DataPullerTask::hasWork() {
  if (!queue->empty()) return true;
  if (cache->holdsRays()) {
    // Partly filled packets go out too; otherwise rays short of a full packet would wait here.
    cache->flush();
    if (!queue->empty()) return true;
  }
  return cache->holdsRays();
}

void DataPullerTask::resetCheck() {
  if (!imageBuffer || !imageBuffer->resetSignalled()) return;
  // Cleared before acknowledging, so no packet queued earlier outlasts the acknowledgement.
  queue->clear();
  imageBuffer->acknowledgeReset(threadIndex);
}

} // namespace LUtils
