// PacketImageTask: the entry of a render thread's task graph. It takes one
// work order, has the image buffer place its samples, emits them as packets
// of at most 64 camera rays and, when every path has finished, sends the
// samples' colours as a bundle.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"
#include "plugins/rtengine/RTEngine/packets/packet_queue_task.h"
#include "plugins/rtengine/RTEngine/tasks/task.h"

namespace LUtils {

class LumoRenderer;
class RTImageBuffer;
class RTRenderer;
class TaskRunner;

// One per render thread, registered with its runner when made; the render
// thread pushes one work order per run. The sample records are the task's
// and outlive every ray of the order (rays point into them).
class PacketImageTask : public SimpleTask<PacketImageTaskParams> {
public:
  PacketImageTask(TaskRunner *runner, RTImageBuffer *image, PacketRaysQueueTask<kPacketRays> *queue, uint8_t slave,
                  PacketAllocator *allocator, LumoRenderer *core, int threadIndex, RTRenderer *renderer);
  ~PacketImageTask() override;

  // Only the first item is used. First call: place the samples and emit the
  // first packet. Later calls: the next packet, or, when every sample was
  // emitted, the bundle (and 0, the order is done).
  int processBatch(bool first, PacketImageTaskParams *items, int count) override;

  const SampleRecord *records() const { return records_.data(); }
  int64_t emitted() const { return emitted_; }

private:
  void emitPacket(const PacketImageTaskParams &order);
  void sendBundles(const PacketImageTaskParams &order);

  PacketRaysQueueTask<kPacketRays> *queue;
  RTImageBuffer *image;
  LumoRenderer *core;
  PacketAllocator *allocator;
  int threadIndex;
  uint8_t slave;
  RTRenderer *renderer;
  std::vector<SampleRecord> records_;
  // The camera-ray positions, 16-byte aligned as the camera reads them.
  std::vector<double> xs, ys;
  int64_t emitted_ = 0;
  int64_t remaining = 0;
  uint32_t lastEpoch = 0;
  std::vector<unsigned char> bundle;
};

} // namespace LUtils
