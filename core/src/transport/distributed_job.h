// DistributedJob: a renderer's distributed render, with the tasks registered
// for the render, the link to the transport (the client's or the slave's),
// render data on the client and through the client on a slave, and the
// bucket queue of the image being rendered.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/src/render/render_distribution.h"
#include "core/src/transport/bucket_queue.h"

namespace LUtils {

class DistributedJob final : public RenderDistribution {
public:
  explicit DistributedJob(LumoPluginRenderer *renderer) : renderer(renderer) {}

  void beginSequence(LumoSequenceData *sd) override;
  void startTasks() override;
  void stopTasks(bool cut) override;
  void endSequence() override;

  int registerTask(DRTask *task) override;
  DRTask *task(int id) override;
  int getRenderData(const unsigned char *requester, int taskId, int dataIndex, int reserved, int frame, void **buffer,
                    int *size) override;
  int setRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) override;
  void hostFailed(int host) override;
  std::string hostIP(int host) override;
  std::string hostName(int host) override;
  void setLink(DistributedLink *l) override { link_ = l; }
  DistributedLink *link() const override { return link_; }

  BucketSource *slaveBuckets() override;
  BucketSource *imageQueue(BucketOrder order, std::function<bool()> abortCheck,
                           std::function<void(int host)> onFinished) override;
  void shareImage(int frame) override;
  void endImage() override;

private:
  // A slave's link is set by the transport; a client's is this job's own.
  bool onSlave() const { return link_ && !clientLink; }

  LumoPluginRenderer *renderer;
  // Ids count from 1 in registration order per render, the same on the
  // client and its slaves.
  std::mutex taskMutex;
  std::vector<DRTask *> tasks;
  DistributedLink *link_ = nullptr;
  bool clientLink = false;
  std::unique_ptr<BucketQueue> queue;
  bool shared = false;
};

} // namespace LUtils
