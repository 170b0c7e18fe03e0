// The bucket image loop: the image cut into buckets, rendered on the thread
// manager's workers into regions of the image output, sampled stratified or
// adaptively, weighted by the image filter (a one-pixel box without one).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "core/include/lumo/interface_ids.h"
#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/region_channel_callback.h"
#include "core/include/lumo/region_done_callback.h"
#include "core/include/lumo/regs_gen.h"
#include "core/include/lumo/render_interfaces.h"
#include "core/include/lumo/sequence_interfaces.h"
#include "core/include/lumo/shading/dmc_sampler.h"
#include "core/src/framebuffer/fragment_list.h"
#include "core/src/render/thread_record.h"
#include "core/src/transport/bucket_queue.h"
#include "utils/messages/progress_callback.h"
#include "utils/threads/atomics.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

namespace {

// Value kinds the loop sets on a pixel's sample.
constexpr int kKindColor = 1;
constexpr int kKindTransparency = 3;
constexpr int kKindDepth = 5;
constexpr int kKindBackground = 8;
constexpr int kTagPixel = -2;

struct Bucket {
  int x0, y0, x1, y1;
};

// The output-channel aliases a camera sample's shading may write besides
// the background (124) and the depth (117); a pixel's fragment carries their
// values to the region channels of the same alias.
constexpr int kOutputAliases[] = {102, 103, 104, 111, 112, 115, 120, 121, 128, 131, 133};
constexpr int kOutputAliasCount = int(sizeof kOutputAliases / sizeof kOutputAliases[0]);

int outputAliasIndex(int alias) {
  for (int i = 0; i < kOutputAliasCount; ++i)
    if (kOutputAliases[i] == alias) return i;
  return -1;
}

// The channel values one camera sample wrote, through the context's channel
// writer or through its G-buffer fragment (by alias, or by the index of a
// colour callback in the sequence's output channels); a second write to a
// channel replaces the first.
struct SampleChannels final : LumoChannelWriter, Fragment {
  explicit SampleChannels(SequenceDataOutputChannels *record) : outputs(record) {}

  void writeColor(int alias, const Color &value) override {
    if (alias == 124) background = value;
    const int i = outputAliasIndex(alias);
    if (i < 0) return;
    values[i] = value;
    written |= 1u << i;
  }
  void writeFloat(int alias, float value) override {
    if (alias == 117) depth = value;
    else writeColor(alias, Color(value));
  }

  int getTag() override { return tag; }
  void setTag(int t) override { tag = t; }
  void accumulate(Fragment *, const Color &, int) override {}
  void scale(const Color &factor, int) override {
    for (Color &v : values) v *= factor;
  }
  void setColor(const Color &) override {}
  void readChannelData(int channel, void *out) override {
    const int i = outputAliasIndex(indexedAlias(channel));
    if (out && i >= 0) std::memcpy(out, &values[i], sizeof(Color));
  }
  void setChannelValue(int channel, const void *value) override {
    if (!value) return;
    Color c;
    std::memcpy(&c, value, sizeof c);
    writeColor(indexedAlias(channel), c);
  }
  void *channelData(int channel) override {
    const int i = outputAliasIndex(indexedAlias(channel));
    return i >= 0 ? &values[i] : nullptr;
  }
  void getValue(int kind, void *out) override {
    const int i = outputAliasIndex(kind);
    if (out && i >= 0) std::memcpy(out, &values[i], sizeof(Color));
  }
  void setValue(int kind, const void *value) override {
    if (!value || outputAliasIndex(kind) < 0) return;
    Color c;
    std::memcpy(&c, value, sizeof c);
    writeColor(kind, c);
  }
  void *valuePointer(int kind) override {
    const int i = outputAliasIndex(kind);
    return i >= 0 ? &values[i] : nullptr;
  }
  void reset(int) override {
    for (Color &v : values) v = Color(0.0f);
    written = 0;
  }
  void totals(AColor *out) override {
    if (out) *out = AColor();
  }

  // The alias of a colour callback by its channel index, or -1.
  int indexedAlias(int channel) const {
    if (!outputs || channel < 0 || channel >= outputs->channels.count()) return -1;
    RegionChannelCallback *cb = outputs->channels[channel];
    return cb && cb->getValueType() == channelColor ? cb->getAlias() : -1;
  }

  SequenceDataOutputChannels *outputs;
  int tag = 0;
  Color background{0.0f};
  float depth = 0.0f;
  Color values[kOutputAliasCount] = {};
  unsigned written = 0;
};

// The sums of one pixel's samples.
struct PixelSum {
  Color color{0.0f}, alpha{0.0f}, background{0.0f};
  float depth = 0.0f;
  float weight = 0.0f;
  int samples = 0;
  Color channels[kOutputAliasCount] = {};
  unsigned written = 0;
};

} // namespace

class LumoPluginRenderer::ImageJob : public MultiThreaded {
public:
  LumoPluginRenderer *r = nullptr;
  RegionDoneCallback *output = nullptr;
  // The local queue, shared with the client's slaves; or, on a slave, the
  // client's buckets.
  BucketSource *source = nullptr;
  int width = 0, height = 0;
  // The sequence's output-channel record (null without one), read once.
  SequenceDataOutputChannels *outputRecord = nullptr;
  std::mutex progressLock;

  void bucketDone() {
    const int done = r->doneBuckets.fetch_add(1) + 1;
    if (ProgressCallback *p = r->progress) {
      std::lock_guard<std::mutex> lock(progressLock);
      p->SetProgress(done);
      if (p->CheckForAbort()) r->aborted.store(1);
    }
  }

  void threadProc(int *abortFlag, int *, int threadIndex, int) override {
    LumoThreadData *td = r->getThreadData(threadIndex);
    if (!td) return;
    try {
      for (;;) {
        if (atomicRead(abortFlag) || r->aborted.load()) return;
        BucketRect rect;
        int index = -1;
        if (!source->take(rect, index)) return;
        // A bucket cut off by an abort is not finished.
        if (!renderBucket(*static_cast<ThreadRecord *>(td), {rect.x0, rect.y0, rect.x1, rect.y1})) continue;
        source->finished(index);
        bucketDone();
      }
    } catch (const char *text) {
      r->fail("render thread", text);
    } catch (const std::exception &e) {
      r->fail("render thread", e.what());
    } catch (...) {
      r->fail("render thread", nullptr);
    }
  }

  // Traces one camera sample at image position (x, y) into sum with weight w.
  void sample(ThreadRecord &td, float x, float y, float w, PixelSum &sum) {
    LumoContext &rc = td.context;
    rc.clear();
    // The deterministic sampler's key of this camera sample: its pixel and
    // its index there, whatever thread renders it.
    rc.pathKey = dmcHash(dmcHash(uint32_t(int(std::floor(x))), uint32_t(int(std::floor(y)))), uint32_t(sum.samples));
    rc.dmcKey = dmcStreamKey(rc.pathKey, 0, 0);
    SampleChannels channels(outputRecord);
    rc.channelWriter = &channels;
    rc.gbufferFragment = &channels;
    rc.imageX = x;
    rc.imageY = y;
    double time = 0.0;
    // Stratify the shutter by the sample index; sample times are in frames.
    if (r->moblurOn && r->frameData) {
      const double u = std::fmod((sum.samples + 0.5) * 0.6180339887498949, 1.0);
      time = r->frameData->frameStart + u * (r->frameData->frameEnd - r->frameData->frameStart);
    }
    ++sum.samples;
    sum.weight += w;
    r->traceScreenRay(rc, x, y, time);
    sum.color += rc.rayResult.color * w;
    sum.alpha += (Color(1.0f) - rc.rayResult.transparency) * w;
    sum.background += channels.background * w;
    sum.depth += channels.depth * w;
    // A channel a sample did not write counts as black in the pixel's mean.
    for (int i = 0; i < kOutputAliasCount; ++i)
      if (channels.written & (1u << i)) sum.channels[i] += channels.values[i] * w;
    sum.written |= channels.written;
  }

  bool abortedNow() {
    if (r->progress && r->progress->CheckForAbort()) r->aborted.store(1);
    return r->aborted.load() != 0;
  }

  float filterWeight(float dx, float dy) {
    ImageFilter *f = r->sequenceData ? r->sequenceData->imageFilter : nullptr;
    if (!f) return 1.0f;
    const float radius = f->getRadius();
    if (dx * dx + dy * dy > radius * radius) return 0.0f;
    return f->getWeight(dx, dy);
  }

  // Samples of pixel (px, py) at positions of the deterministic sampler,
  // from minSubdivs^2 up to maxSubdivs^2, stopping once the standard error
  // of the samples' intensity is within the threshold (checked at powers of
  // two, which keep the positions stratified).
  void samplePixelDMC(ThreadRecord &td, int px, int py, PixelSum &sum) {
    const LumoParams::ImageSampler &is = r->sequenceData->params.image_sampler;
    const int lo = std::max(1, is.dmc_minSubdivs * is.dmc_minSubdivs);
    const int hi = std::max(lo, is.dmc_maxSubdivs * is.dmc_maxSubdivs);
    const uint32_t key = dmcHash(dmcHash(uint32_t(px), uint32_t(py)), 0xD1B54A32u);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < hi; ++i) {
      const float dx = dmcValue(key, uint32_t(i), 0) - 0.5f, dy = dmcValue(key, uint32_t(i), 1) - 0.5f;
      sample(td, px + 0.5f + dx, py + 0.5f + dy, filterWeight(dx, dy), sum);
      const double v = td.context.rayResult.color.intensity();
      s1 += v;
      s2 += v * v;
      const int n = i + 1;
      if (n >= lo && n >= 2 && (n & (n - 1)) == 0 && n < hi) {
        const double mean = s1 / n, var = s2 / n - mean * mean;
        if ((var > 0.0 ? std::sqrt(var / n) : 0.0) <= double(is.dmc_threshold)) break;
      }
    }
  }

  // n x n stratified samples of pixel (px, py).
  void samplePixel(ThreadRecord &td, int px, int py, int n, PixelSum &sum) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const float dx = (i + 0.5f) / n - 0.5f, dy = (j + 0.5f) / n - 0.5f;
        sample(td, px + 0.5f + dx, py + 0.5f + dy, filterWeight(dx, dy), sum);
      }
  }

  void fillList(FragmentList &list, const PixelSum &s) {
    Fragment *f = list.findOrAdd(kTagPixel);
    if (!f) return;
    f->reset(1);
    const float inv = s.weight != 0.0f ? 1.0f / s.weight : 0.0f;
    const Color colour = s.color * inv, alpha = s.alpha * inv, bg = s.background * inv;
    const Color transparency = Color(1.0f) - alpha;
    const float depth = s.depth * inv;
    f->setColor(colour);
    f->setValue(kKindColor, &colour);
    f->setValue(kKindTransparency, &transparency);
    f->setValue(kKindBackground, &bg);
    f->setValue(kKindDepth, &depth);
    // Into the data part of each region channel of a written alias.
    for (int i = 0; i < kOutputAliasCount; ++i)
      if (s.written & (1u << i)) {
        const Color v = s.channels[i] * inv;
        f->setValue(kOutputAliases[i], &v);
      }
  }

  // True when the bucket reached the output whole.
  bool renderBucket(ThreadRecord &td, const Bucket &b) {
    if (!output) {
      PixelSum sum;
      for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) samplePixel(td, x, y, 1, sum);
      return true;
    }
    OutputRegion *region = output->newOutputRegion(0);
    if (!region) return false;
    // A failing sample unwinds through here: the region goes back to the
    // output either way, its fragments first.
    std::vector<FragmentList> lists;
    struct Release {
      RegionDoneCallback *output;
      OutputRegion *region;
      std::vector<FragmentList> &lists;
      ~Release() {
        for (FragmentList &l : lists) l.release();
        output->deleteOutputRegion(region, 0);
      }
    } release{output, region, lists};
    RegionInfo info;
    info.x0 = b.x0;
    info.y0 = b.y0;
    info.x1 = b.x1;
    info.y1 = b.y1;
    info.width = b.x1 - b.x0;
    info.height = b.y1 - b.y0;
    region->setRegionInfo(&info);
    const LumoParams::ImageSampler &is = r->sequenceData->params.image_sampler;
    const int w = info.width, h = info.height;
    std::vector<PixelSum> sums(size_t(w) * size_t(h));
    lists.assign(sums.size(), FragmentList(region));
    const int base = is.type == 2 ? 1 << std::max(0, is.subdivision_minRate) : std::max(1, is.fixed_subdivs);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t k = size_t(y) * size_t(w) + size_t(x);
        if (is.type == 1)
          samplePixelDMC(td, b.x0 + x, b.y0 + y, sums[k]);
        else
          samplePixel(td, b.x0 + x, b.y0 + y, base, sums[k]);
        fillList(lists[k], sums[k]);
      }
      // An abort drops the unfinished bucket.
      if (abortedNow()) return false;
    }
    if (is.type == 2) {
      // Pixels that differ from a neighbour get the maximum rate.
      const int most = 1 << std::max(0, is.subdivision_maxRate);
      std::vector<char> more(sums.size(), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t k = size_t(y) * size_t(w) + size_t(x);
          if (x + 1 < w && region->needsMoreSamples(&lists[k], 1, &lists[k + 1], 1, 1.0f)) more[k] = more[k + 1] = 1;
          if (y + 1 < h && region->needsMoreSamples(&lists[k], 1, &lists[k + size_t(w)], 1, 1.0f))
            more[k] = more[k + size_t(w)] = 1;
        }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t k = size_t(y) * size_t(w) + size_t(x);
          if (!more[k] || most <= base) continue;
          sums[k] = PixelSum();
          samplePixel(td, b.x0 + x, b.y0 + y, most, sums[k]);
          fillList(lists[k], sums[k]);
        }
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) region->putFragment(b.x0 + x, b.y0 + y, &lists[size_t(y) * size_t(w) + size_t(x)]);
    for (FragmentList &l : lists) l.release();
    output->regionDone(region, 0);
    output->updateRect(b.x0, b.y0, b.x1, b.y1);
    return true;
  }
};

Color LumoPluginRenderer::getEnvironment(LumoContext &rc) {
  const ShadeResult kept = rc.shadeResult;
  LumoChannelWriter *writer = rc.channelWriter;
  rc.channelWriter = nullptr;
  shadeEnvironment(rc);
  const Color c = rc.shadeResult.color;
  rc.shadeResult = kept;
  rc.channelWriter = writer;
  return c;
}

int LumoPluginRenderer::traceScreenRay(LumoContext &rc, float x, float y, double time) {
  CameraRay ray;
  double nearDist = 0.0, farDist = 1e18;
  Color weight(1.0f);
  LumoSequenceData *sd = sequenceData;
  LumoFrameData *fd = frameData;
  // Cameras and samplers see the time as a fraction of the shutter.
  double shutter = 0.0;
  if (moblurOn && fd && fd->frameEnd != fd->frameStart) shutter = (time - fd->frameStart) / (fd->frameEnd - fd->frameStart);
  if (sd && sd->camera) {
    // A lens sample per image position, spread by the plastic constant's
    // sequence so neighbouring samples differ.
    const float lensU = float(std::fmod(x * 0.7548776662466927 + y * 0.5698402909980532, 1.0));
    const float lensV = float(std::fmod(x * 0.5698402909980532 + y * 0.7548776662466927, 1.0));
    if (!sd->camera->getScreenRay(x, y, shutter, lensU, lensV, ray, nearDist, farDist, nullptr,
                                  weight)) {
      rc.rayResult.reset(1);
      return 0;
    }
    weight *= sd->camera->getColorMultiplier();
  } else if (fd && fd->img_width > 0) {
    // Pinhole with a horizontal field of view.
    const float half = std::tan(fd->fov > 0.0f ? fd->fov * 0.5f : 0.3926991f);
    const float s = 2.0f * half / float(fd->img_width);
    const Vector cam((x - 0.5f * fd->img_width) * s, (0.5f * fd->img_height - y) * s, -1.0f);
    ray.origin = fd->camToWorld.offs;
    ray.direction = fd->camToWorld.m * cam;
  }
  LumoCameraSampler *sampler = sd ? static_cast<LumoCameraSampler *>(sd->cameraSampler) : nullptr;
  // Without motion blur the frame's fixed camera is where the camera is.
  if (sampler && moblurOn) sampler->transformRay(ray.origin, ray.direction, shutter);
  // The context carries the shutter fraction: moving geometry and keyframed
  // parameters read the ray's time as a fraction of the frame's interval.
  rc.setRay(0, 0, ray.origin, ray.direction, LumoContext::flagCamera, shutter, nearDist, farDist, nullptr, 1.0f);
  if (sampler) {
    sampler->initRayContext(rc);
    sampler->traceCamera(rc);
  }
  const int hit = traceRay(rc);
  if (!(weight == Color(1.0f))) rc.rayResult.color *= weight;
  return hit;
}

int LumoPluginRenderer::renderImage(LumoImageData *idata) {
  imageData = idata;
  doneBuckets.store(0);
  if (aborted.load() || !sequenceData || !frameData) return 0;
  LumoSequenceData *sd = sequenceData;
  LumoFrameData *fd = frameData;
  // The settings plug-ins have set up the sequence by now.
  moblurOn = sd->params.moblur.on ? 1 : 0;
  // Without a size of its own the frame takes the output options', written
  // back before the image output reads them.
  if (fd->img_width <= 0 || fd->img_height <= 0) {
    auto *out = static_cast<SequenceDataOutputOptions *>(sd->newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    if (fd->img_width <= 0) fd->img_width = out && out->width > 0 ? out->width : 640;
    if (fd->img_height <= 0) fd->img_height = out && out->height > 0 ? out->height : 480;
  }
  const int width = fd->img_width, height = fd->img_height;
  int rx0 = 0, ry0 = 0, rx1 = width, ry1 = height;
  if (fd->r_width > 0 && fd->r_height > 0) {
    rx0 = std::max(0, fd->r_left);
    ry0 = std::max(0, fd->r_top);
    rx1 = std::min(width, fd->r_left + fd->r_width);
    ry1 = std::min(height, fd->r_top + fd->r_height);
  }

  ImageJob job;
  job.r = this;
  job.output = sd->imageOutput;
  job.width = width;
  job.outputRecord = static_cast<SequenceDataOutputChannels *>(sd->newInterface(EXT_SDATA_OUTPUT_CHANNELS));
  job.height = height;
  const int bw = std::max(1, sd->params.regions.xc), bh = std::max(1, sd->params.regions.yc);
  int total = 0;
  // On a slave the client hands out the buckets; elsewhere one queue, which
  // a client shares with its slaves.
  std::unique_ptr<BucketQueue> queue;
  BucketSource *remote = distributedLink && !clientLink ? distributedLink->slaveBuckets() : nullptr;
  if (!remote) {
    if (RegsGen *g = sd->regionsGenerator) {
      g->pointProvider = sd->pointProvider;
      if (g->init(rx0, ry0, rx1 - rx0, ry1 - ry0, bw, bh, sd->params.regions.xymeans) == 0) {
        g->generateOrder();
        g->reset(sd->params.regions.reverse);
        queue = std::make_unique<BucketQueue>(g);
        total = g->count;
      }
    }
    if (!queue) {
      std::vector<BucketRect> list;
      for (int y = ry0; y < ry1; y += bh)
        for (int x = rx0; x < rx1; x += bw) list.push_back({x, y, std::min(x + bw, rx1), std::min(y + bh, ry1)});
      total = int(list.size());
      queue = std::make_unique<BucketQueue>(std::move(list));
    }
    queue->abortCheck = [&job] { return job.abortedNow(); };
    // Buckets finished by slaves count as well.
    queue->onFinished = [&job](int host) {
      if (host > 0) job.bucketDone();
    };
  }
  job.source = remote ? remote : queue.get();

  if (sd->globalLightManager) sd->globalLightManager->imageBegin(this);
  const int count = std::max(1, sd->threadCount);
  prepareThreads(count);
  runIrradiancePrepass(count);
  if (progress) {
    progress->SetProgTitle("Rendering image");
    progress->SetTotal(total);
    progress->SetProgress(0);
  }
  if (job.output) job.output->imageBegin(this);
  const bool renders = !sd->params.options.gi_dontRenderImage && threadManager;
  const bool shared = renders && clientLink && queue;
  if (shared) distributedLink->imageBegin(this, queue.get(), currentFrame);
  if (renders) threadManager->run(count, &job, nullptr, 0);
  if (queue) queue->close();
  // Every slave that took part has delivered or given its buckets back.
  if (shared) distributedLink->imageEnd(this);
  if (job.output) job.output->imageEnd(this);
  if (sd->globalLightManager) sd->globalLightManager->imageEnd(this);
  return aborted.load() ? 0 : 1;
}

} // namespace LUtils
