// RenderDistribution: what the renderer asks of a distributed render, so that
// the render loop knows the transport only through this interface and the
// bucket source. The transport's DistributedJob is the one implementation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/src/render/bucket_source.h"

namespace LUtils {

class DRTask;
class DistributedLink;
class LumoPluginRenderer;
class LumoSequenceData;
class RegsGen;

// An image's buckets in render order: a set-up order generator's, else the
// rectangles row by row. count is how many there are.
struct BucketOrder {
  RegsGen *generator = nullptr;
  std::vector<BucketRect> rects;
  int count = 0;
};

// One per renderer, called on its sequence thread except where noted. It owns
// the render's distributed tasks, the link to the transport (the client's,
// opened at the sequence's begin, or the slave's, set by the transport) and
// the bucket queue of the image being rendered.
class RenderDistribution {
public:
  virtual ~RenderDistribution() = default;

  // The sequence: a client's slaves are sent the scene when sd names a
  // distributed renderer and is no slave's; the link of an earlier client
  // sequence is closed first. Tasks start after the plug-ins' renderBegin and
  // stop (halted when cut) before their renderEnd.
  virtual void beginSequence(LumoSequenceData *sd) = 0;
  virtual void startTasks() = 0;
  virtual void stopTasks(bool cut) = 0;
  virtual void endSequence() = 0;

  // Tasks and render data (any thread); see LumoPluginRenderer.
  virtual int registerTask(DRTask *task) = 0;
  virtual DRTask *task(int id) = 0;
  virtual int getRenderData(const unsigned char *requester, int taskId, int dataIndex, int reserved, int frame,
                            void **buffer, int *size) = 0;
  virtual int setRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) = 0;
  virtual void hostFailed(int host) = 0;
  virtual std::string hostIP(int host) = 0;
  virtual std::string hostName(int host) = 0;
  virtual void setLink(DistributedLink *link) = 0;
  virtual DistributedLink *link() const = 0;

  // An image. On a slave the client's buckets; otherwise null, and the
  // renderer hands its order to imageQueue, whose queue a client shares with
  // its slaves from shareImage (when the image is rendered at all) until
  // endImage, which waits for every slave that took part. abortCheck is
  // polled by threads waiting for buckets that slaves still hold;
  // onFinished is told the host of every finished bucket.
  virtual BucketSource *slaveBuckets() = 0;
  virtual BucketSource *imageQueue(BucketOrder order, std::function<bool()> abortCheck,
                                   std::function<void(int host)> onFinished) = 0;
  virtual void shareImage(int frame) = 0;
  virtual void endImage() = 0;
};

// The transport's distributed job for renderer.
std::unique_ptr<RenderDistribution> newRenderDistribution(LumoPluginRenderer *renderer);

} // namespace LUtils
