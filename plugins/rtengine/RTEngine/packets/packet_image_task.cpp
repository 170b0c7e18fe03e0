// The camera packet task: work orders to camera packets, samples to bundles.
#include "plugins/rtengine/RTEngine/packets/packet_image_task.h"

#include <algorithm>

#include "lumo/distributed_task.h"
#include "lumo/renderer.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/image/sample_bundle.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

namespace LUtils {

// Turns a work order into queued packets of camera rays and, once all of its samples are emitted,
// into one bundle of results. The first processBatch call has the image buffer fill the record and
// position arrays; emitPacket then walks them in slices, with emitted_ as the offset and remaining
// as what is left. That first call must come before the others, since it sets both counters.
PacketImageTask::PacketImageTask(TaskRunner *runner, RTImageBuffer *imageBuffer, PacketRaysQueueTask<kPacketRays> *q,
                                 uint8_t slaveFlag, PacketAllocator *pool, LumoRenderer *coreRenderer, int thread,
                                 RTRenderer *rt)
    : queue(q), image(imageBuffer), core(coreRenderer), allocator(pool), threadIndex(thread), slave(slaveFlag),
      renderer(rt) {
  if (runner) runner->addTask(this);
}

PacketImageTask::~PacketImageTask() = default;

int PacketImageTask::processBatch(bool first, PacketImageTaskParams *items, int count) {
  if (count < 1 || !items) return 0;
  const PacketImageTaskParams &order = items[0];
  if (first) {
    const int64_t n = std::max<int64_t>(order.sampleCount, 0);
    // The arrays only grow, so records past n may be left from a larger order: go by sampleCount,
    // not by the vector's size. Growing can move the records, so no ray may still point into them
    // here.
    if (int64_t(records_.size()) < n) {
      records_.assign(size_t(n), SampleRecord());
      xs.assign(size_t(n), 0.0);
      ys.assign(size_t(n), 0.0);
    } else {
      std::fill(records_.begin(), records_.begin() + n, SampleRecord());
    }
    emitted_ = 0;
    remaining = n;
    if (image && n > 0) image->nextSamples(records_.data(), xs.data(), ys.data(), order);
    emitPacket(order);
    return count;
  }
  // An order of 150 samples emits 64, 64 and 22 rays in three calls; the fourth finds nothing
  // remaining and sends.
  if (remaining < 1) {
    sendBundles(order);
    return 0;
  }
  emitPacket(order);
  return 1;
}

void PacketImageTask::emitPacket(const PacketImageTaskParams &order) {
  // Clearing has to precede the pushBack below, or the new epoch's first packet would be dropped
  // too.
  if (order.epoch > lastEpoch) {
    // Packets of the image before its reset would only add stale samples.
    if (queue) queue->clear();
    lastEpoch = order.epoch;
  }
  const int c = int(std::min<int64_t>(remaining, kPacketRays));
  PacketHandle packet = allocator->get();
  if (image && c > 0)
    image->generateCameraRays(*packet, c, records_.data() + emitted_, xs.data() + emitted_, ys.data() + emitted_, core,
                              threadIndex, order);
  emitted_ += c;
  remaining -= c;
  if (queue) queue->pushBack(packet);
}

void PacketImageTask::sendBundles(const PacketImageTaskParams &order) {
  if (order.sampleCount <= 0) return;
  const int items = packSampleBundle(records_.data(), order.sampleCount, bundle);
  if (image && image->sharing) {
    image->takeSamples(bundle.data(), items, int(order.restartCount), order.epoch);
  } else if (core) {
    const int task = renderer && renderer->data ? renderer->data->taskId : 0;
    core->setRenderData(task, items, int(order.restartCount), int(order.epoch), bundle.data(),
                        items * kRenderDataItemBytes);
  }
}

} // namespace LUtils
