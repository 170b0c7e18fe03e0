// ImageLoop: one image's bucket pass on the thread manager's workers. Each
// render thread takes buckets from a bucket source, samples their pixels
// (stratified, adaptive or with the deterministic sampler, weighted by the
// image filter or a one-pixel box) and hands them to the image output.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/src/render/sample_channels.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

class BucketSource;
class FragmentList;
class LumoContext;
class LumoFrameData;
class LumoPluginRenderer;
class LumoSequenceData;
class ProgressCallback;
class RegionDoneCallback;
class SequenceDataOutputChannels;
struct BucketRect;
struct CameraRayAnswer;

// Lives on the renderer's sequence thread for one renderImage; threadProc
// runs on every render thread at once. The renderer's abort flag and its
// count of finished buckets are shared with it: a failure or the user's abort
// sets the flag, each bucket that reaches the output raises the count.
class ImageLoop final : public MultiThreaded {
public:
  ImageLoop(LumoPluginRenderer &renderer, LumoSequenceData &sd, LumoFrameData &fd, bool moblur,
            ProgressCallback *progress, std::atomic<int> &aborted, std::atomic<int> &doneBuckets);

  // Where the buckets come from; set before the threads run.
  void setSource(BucketSource *buckets) { source = buckets; }
  // One more bucket done (a slave's too): the progress and its abort check.
  void bucketDone();
  // Asks the progress callback whether the user aborted; the renderer's flag.
  bool abortedNow();

  void threadProc(int *abortFlag, int *, int threadIndex, int) override;

private:
  struct PixelSum;
  struct AbortWatch;
  struct Ahead;
  struct GridRun;
  // False once the image is aborted; asks the progress callback now and then.
  bool keepSampling(AbortWatch &watch);
  // ray: the camera ray traced ahead for this sample, or null.
  Color sample(LumoContext &rc, float x, float y, float w, PixelSum &sum, const CameraRayAnswer &ray);
  float filterWeight(float dx, float dy);
  bool samplePixelDMC(LumoContext &rc, int px, int py, int x0, int x1, PixelSum &sum, AbortWatch &watch, Ahead &ahead);
  bool samplePixel(LumoContext &rc, int px, int py, int n, PixelSum &sum, AbortWatch &watch, const GridRun &run);
  void fillList(FragmentList &list, const PixelSum &s, int64_t most) const;
  bool renderBucket(LumoContext &rc, const BucketRect &b, AbortWatch &watch, Ahead &ahead);

  LumoPluginRenderer &r;
  LumoSequenceData &sd;
  LumoFrameData &fd;
  const bool moblur;
  ProgressCallback *progress;
  std::atomic<int> &aborted;
  std::atomic<int> &doneBuckets;
  RegionDoneCallback *output;
  // The sequence's output-channel record (null without one), read once.
  SequenceDataOutputChannels *outputRecord;
  // The aliases the image keeps (LumoChannelWriter::kept).
  uint64_t keptAliases;
  // The channels whose values the samples give.
  sample_channels::ValueChannels valueChannels;
  BucketSource *source = nullptr;
  std::mutex progressLock;
};

} // namespace LUtils
