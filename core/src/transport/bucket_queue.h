// The hand-off between the render loop and the distributed transport: the one
// queue of an image's buckets that a client's local threads share with its
// slaves, and the link a renderer uses while it renders as a client or as a
// slave.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/src/render/bucket_source.h"

namespace LUtils {

class LumoPluginRenderer;
class RegsGen;

// One image's buckets for the local threads (host 0) and the slaves (hosts
// 1 and up). A bucket is out with one host at a time; the buckets of a host
// that failed go back to the front. Thread-safe.
class BucketQueue : public BucketSource {
public:
  explicit BucketQueue(std::vector<BucketRect> list);
  // Buckets from an order generator, taken one at a time as needed.
  explicit BucketQueue(RegsGen *generator);

  // Local threads: while nothing is left but slaves still hold buckets
  // that may come back, waits (polling `abortCheck`); once that wait has
  // lasted `lateAfterMs`, calls `onSlavesLate` (the client gives those
  // slaves up and requeues their buckets), then again after each further
  // `lateAfterMs`.
  bool take(BucketRect &b, int &index) override;
  void finished(int index) override;
  // A slave's request; never waits.
  bool takeFor(int host, BucketRect &b, int &index);
  // True when host held the bucket; it is done then.
  bool finishFor(int host, int index);
  // The bucket with exactly this rectangle that host holds, else -1.
  int heldIndex(int host, const BucketRect &r);
  // Puts every bucket that host holds back in front; how many.
  int requeue(int host);
  // Whether host holds a bucket.
  bool holds(int host);
  // Hands out nothing more; waiting threads return.
  void close();
  int finishedCount();

  // Polled by waiting local threads; true ends the wait.
  std::function<bool()> abortCheck;
  // Called (outside the lock) with the host each time a bucket is finished.
  std::function<void(int host)> onFinished;
  // Set before the local threads start; called outside the lock by one
  // waiting local thread.
  std::function<void()> onSlavesLate;
  int lateAfterMs = 0;

private:
  bool nextLocked(int host, BucketRect &b, int &index);
  void doneLocked(int index);

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<BucketRect> all;
  // Per bucket: -1 not handed out, -2 done, else the host holding it.
  std::vector<int> holder;
  std::deque<int> ready;
  size_t nextFresh = 0;
  RegsGen *generator = nullptr;
  bool generatorDone = false;
  bool closed = false;
  int remoteHeld = 0;
  int doneCount = 0;
  // Since when local threads have waited for the slaves, with nothing of
  // their own left (unset while they have work).
  std::chrono::steady_clock::time_point waitingSince;
  bool waiting = false;
};

// What a renderer talks to while it renders distributed. On a client:
// imageBegin/imageEnd open the image's queue to the slaves. On a slave:
// buckets come from the client, and render data goes through it.
class DistributedLink {
public:
  virtual ~DistributedLink() = default;
  // Client: the queue of the image being rendered, until imageEnd, which
  // waits for every slave that took part to report its image done.
  virtual void imageBegin(LumoPluginRenderer *, BucketQueue *, int /*frame*/) {}
  virtual void imageEnd(LumoPluginRenderer *) {}
  // Client: the sequence has ended.
  virtual void sequenceEnd(LumoPluginRenderer *) {}
  // Slave: the buckets of the current image; null on a client.
  virtual BucketSource *slaveBuckets() { return nullptr; }
  // Slave: the client's answer to a render-data request (see
  // LumoPluginRenderer::getRenderData).
  virtual int remoteRenderData(const unsigned char *, int, int, int, int, void **buffer, int *size) {
    *buffer = nullptr;
    *size = 0;
    return 1;
  }
  virtual int remoteSetRenderData(int, int, int, int, const void *, int) { return 1; }
  // Host number (0 this machine) to address and name.
  virtual std::string hostIP(int host) { return host == 0 ? "127.0.0.1" : ""; }
  virtual std::string hostName(int host) { return host == 0 ? "localhost" : ""; }
  // Client: a slave is lost, its buckets go back.
  virtual void hostFailed(int) {}
};

namespace transport {
// The client transport's link for a renderer beginning a sequence whose
// sequence data names a distributed renderer: starts the job (the scene is
// sent) on every connected slave. Null when no client runs for it.
DistributedLink *beginClientSequence(LumoPluginRenderer *renderer);
} // namespace transport

} // namespace LUtils
