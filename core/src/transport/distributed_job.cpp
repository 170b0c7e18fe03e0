// The renderer's distributed job: its tasks, render data on the client and
// through the client on a slave, the hosts of regions, and each image's
// bucket queue.
#include "core/src/transport/distributed_job.h"

#include <cstdlib>

#include "lumo/distributed_task.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_data.h"

namespace LUtils {

std::unique_ptr<RenderDistribution> newRenderDistribution(LumoPluginRenderer *renderer) {
  return std::make_unique<DistributedJob>(renderer);
}

void DistributedJob::beginSequence(LumoSequenceData *sd) {
  // A client sequence that is still open is ended first, so its slaves are told before a new job
  // replaces it.
  if (clientLink) link_->sequenceEnd(renderer);
  // Only a client's link is dropped here; one set through `setLink` on a slave stays for the
  // coming render.
  link_ = clientLink ? nullptr : link_;
  clientLink = false;
  // A client's slaves load the scene while this side prepares its own.
  if (sd && sd->distributedRenderer && !sd->slaveMarker) {
    link_ = transport::beginClientSequence(renderer);
    // With no client running the link is null, so `onSlave()` is false and the render stays local.
    clientLink = link_ != nullptr;
  }
}

void DistributedJob::endSequence() {
  if (!clientLink) return;
  link_->sequenceEnd(renderer);
  link_ = nullptr;
  clientLink = false;
}

int DistributedJob::registerTask(DRTask *t) {
  std::lock_guard<std::mutex> lock(taskMutex);
  tasks.push_back(t);
  // The id is the new size, so the first task gets 1 and `task` subtracts 1 to find it; 0 can then
  // mean no task.
  return int(tasks.size());
}

DRTask *DistributedJob::task(int id) {
  std::lock_guard<std::mutex> lock(taskMutex);
  return id >= 1 && size_t(id) <= tasks.size() ? tasks[size_t(id - 1)] : nullptr;
}

void DistributedJob::startTasks() {
  std::vector<DRTask *> list;
  {
    std::lock_guard<std::mutex> lock(taskMutex);
    // Works on a copy, because a task that calls `registerTask` or `task` while starting would
    // deadlock on the held mutex.
    list = tasks;
  }
  for (DRTask *t : list)
    if (t) {
      t->readRendererValue(renderer);
      t->start();
    }
}

void DistributedJob::stopTasks(bool cut) {
  std::vector<DRTask *> list;
  {
    std::lock_guard<std::mutex> lock(taskMutex);
    // The swap empties the list, so ids restart at 1 for the next render and a second call stops
    // nothing.
    list.swap(tasks);
  }
  for (DRTask *t : list)
    if (t) {
      if (cut) t->halt();
      else t->stop();
    }
}

int DistributedJob::getRenderData(const unsigned char *requester, int taskId, int dataIndex, int reserved, int frame,
                                  void **buffer, int *size) {
  if (!buffer || !size) return kRenderDataFailed;
  *buffer = nullptr;
  *size = 0;
  static const unsigned char local[kRequesterBytes] = {0};
  if (!requester) requester = local;
  // A slave asks the client before looking at its own tasks.
  if (onSlave()) return link_->remoteRenderData(requester, taskId, dataIndex, reserved, frame, buffer, size);
  DRTask *t = task(taskId);
  if (!t) return kRenderDataFailed;
  void *data = nullptr;
  int bytes = 0;
  // The result goes into locals, so the caller sees null and 0 unless the data is ready.
  const int result = t->getRenderData(requester, dataIndex, reserved, frame, &data, &bytes);
  if (result != kRenderDataReady) {
    std::free(data);
    return result;
  }
  // Zero bytes with a null pointer is a valid empty answer. On success the caller owns the buffer
  // and releases it with `std::free`.
  if (bytes < 0 || (bytes > 0 && !data)) {
    std::free(data);
    return kRenderDataFailed;
  }
  *buffer = data;
  *size = bytes;
  return kRenderDataReady;
}

int DistributedJob::setRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) {
  // The product is taken in 64 bits so that a large count cannot wrap round and match `bytes`. A
  // count of 0 needs 0 bytes and may have null items.
  if (count < 0 || int64_t(bytes) != int64_t(count) * kRenderDataItemBytes || (count > 0 && !items)) return 1;
  if (onSlave()) return link_->remoteSetRenderData(taskId, count, restart, epoch, items, bytes);
  DRTask *t = task(taskId);
  if (!t) return 1;
  return t->setRenderData(0, count, restart, epoch, items, bytes);
}

void DistributedJob::hostFailed(int host) {
  if (link_ && host > 0) link_->hostFailed(host);
}

std::string DistributedJob::hostIP(int host) {
  if (link_) return link_->hostIP(host);
  return host == 0 ? "127.0.0.1" : "";
}

std::string DistributedJob::hostName(int host) {
  if (link_) return link_->hostName(host);
  return host == 0 ? "localhost" : "";
}

BucketSource *DistributedJob::slaveBuckets() { return onSlave() ? link_->slaveBuckets() : nullptr; }

BucketSource *DistributedJob::imageQueue(BucketOrder order, std::function<bool()> abortCheck,
                                         std::function<void(int host)> onFinished) {
  queue = order.generator ? std::make_unique<BucketQueue>(order.generator)
                          : std::make_unique<BucketQueue>(std::move(order.rects));
  // The callbacks are set before the queue is handed out, so no thread takes a bucket without
  // them.
  queue->abortCheck = std::move(abortCheck);
  queue->onFinished = std::move(onFinished);
  shared = false;
  return queue.get();
}

void DistributedJob::shareImage(int frame) {
  // Stays false on a slave or in a local render, and `endImage` then waits for nobody.
  shared = clientLink && queue;
  if (shared) link_->imageBegin(renderer, queue.get(), frame);
}

void DistributedJob::endImage() {
  // Closing comes first so that slaves still asking get no more buckets and can finish.
  if (queue) queue->close();
  // Every slave that took part has delivered or given its buckets back.
  if (shared) link_->imageEnd(renderer);
  shared = false;
  // The client holds a raw pointer to the queue until `imageEnd` returns, so the queue is
  // destroyed only after that.
  queue.reset();
}

} // namespace LUtils
