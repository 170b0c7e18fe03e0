// The bucket image loop: buckets taken from the image's bucket source,
// rendered on the thread manager's workers into regions of the image output,
// sampled stratified or adaptively, weighted by the image filter (a one-pixel
// box without one).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "core/src/framebuffer/fragment_list.h"
#include "core/src/render/bucket_source.h"
#include "core/src/render/image_loop.h"
#include "lumo/interface_ids.h"
#include "lumo/param_limits.h"
#include "lumo/plugin_renderer.h"
#include "lumo/region_channel_callback.h"
#include "lumo/region_done_callback.h"
#include "lumo/regs_gen.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/shade_data.h"
#include "utils/math/saturating_int.h"
#include "utils/messages/progress_callback.h"
#include "utils/threads/atomics.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

namespace {

// Value kinds the loop sets on a pixel's sample.
constexpr int kKindColor = 1;
constexpr int kKindTransparency = 3;
constexpr int kKindDepth = 5;
constexpr int kKindRenderId = 6;
constexpr int kKindNormal = 7;
constexpr int kKindBackground = 8;
constexpr int kTagPixel = -2;

// The output-channel aliases a camera sample's shading may write besides
// the background and the depth; a pixel's fragment carries their values to
// the region channels of the same alias.
constexpr int kOutputAliases[] = {
    aliasReflection,       aliasRefraction,    aliasSelfIllumination, aliasRawLight,   aliasRawShadow, aliasMaterialID,
    aliasRefractionFilter, aliasRawRefraction, aliasMatteShadow,      aliasBumpNormal, aliasSSS2};
constexpr int kOutputAliasCount = int(sizeof kOutputAliases / sizeof kOutputAliases[0]);

int outputAliasIndex(int alias) {
  for (int i = 0; i < kOutputAliasCount; ++i)
    if (kOutputAliases[i] == alias) return i;
  return -1;
}

// The render id of the context's hit from its shade data; -1 without one.
int hitRenderID(LumoContext &rc) {
  auto *data = static_cast<PluginBase *>(rc.hit.lumoShadeData);
  auto *ids =
      data ? static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA)) : nullptr;
  return ids ? ids->getRenderID(0) : -1;
}

// Colour callbacks of the output-channel record whose alias is none of the
// above (render-channel plug-ins' own channels) are carried by their index,
// for the first this many entries.
constexpr int kIndexedChannels = 16;

// The channel values one camera sample wrote, through the context's channel
// writer or through its G-buffer fragment (by alias, or by the index of a
// colour callback in the sequence's output channels); a second write to a
// channel replaces the first. Channel values are colours: a float channel
// value (the depth) is read as the first component. One record serves a
// bucket's samples in turn: restart clears what the last sample may have
// left, where zeroing all of it for every sample would cost more than the
// shading of a simple surface.
struct SampleChannels final : LumoChannelWriter, Fragment {
  explicit SampleChannels(SequenceDataOutputChannels *record) : outputs(record) {}

  // The state of a new record: no tag, nothing written, every value black.
  void restart() {
    tag = 0;
    background = Color(0.0f);
    depth = 0.0f;
    for (unsigned m = touched; m; m &= m - 1) values[lowestBit(m)] = Color(0.0f);
    for (unsigned m = indexedWritten; m; m &= m - 1) indexed[lowestBit(m)] = Color(0.0f);
    touched = written = indexedWritten = 0;
  }

  void writeColor(int alias, const Color &value) override {
    if (alias == aliasBackground) background = value;
    const int i = outputAliasIndex(alias);
    if (i < 0) return;
    values[i] = value;
    written |= 1u << i;
    touched |= 1u << i;
  }
  void writeFloat(int alias, float value) override {
    if (alias == aliasZDepth) depth = value;
    else writeColor(alias, Color(value));
  }

  int getTag() override { return tag; }
  void setTag(int t) override { tag = t; }
  void accumulate(Fragment *, const Color &, int) override {}
  void scale(const Color &factor, int) override {
    for (Color &v : values) v *= factor;
    touched = kAllValues;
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
    const int alias = indexedAlias(channel);
    if (outputAliasIndex(alias) < 0 && alias >= 0 && channel < kIndexedChannels) {
      indexed[channel] = c;
      indexedWritten |= 1u << channel;
      return;
    }
    writeColor(alias, c);
  }
  void *channelData(int channel) override { return writableValue(outputAliasIndex(indexedAlias(channel))); }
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
  void *valuePointer(int kind) override { return writableValue(outputAliasIndex(kind)); }
  void reset(int) override {
    for (Color &v : values) v = Color(0.0f);
    for (Color &v : indexed) v = Color(0.0f);
    touched = written = 0;
    indexedWritten = 0;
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
  // Value i for the caller to write through (it counts as touched), or null.
  Color *writableValue(int i) {
    if (i < 0) return nullptr;
    touched |= 1u << i;
    return &values[i];
  }
  static int lowestBit(unsigned m) { return __builtin_ctz(m); }

  static constexpr unsigned kAllValues = (1u << kOutputAliasCount) - 1;
  SequenceDataOutputChannels *outputs;
  int tag = 0;
  Color background{0.0f};
  float depth = 0.0f;
  Color values[kOutputAliasCount] = {};
  unsigned written = 0;
  // Values that may differ from black: the written ones and those handed out
  // by pointer.
  unsigned touched = 0;
  Color indexed[kIndexedChannels] = {};
  unsigned indexedWritten = 0;
};

// The samples of subdivs x subdivs, subdivs taken within 1 .. kMaxSubdivs.
int64_t sampleCount(int subdivs) {
  const int64_t n = clampedTo(subdivs, 1, kMaxSubdivs);
  return n * n;
}

} // namespace

// The sums of one pixel's samples, and the record its current sample writes
// its channels into. Only the sums of the written channels hold values:
// restart leaves the others as they are, so that starting a pixel costs a
// few stores rather than zeroing some 400 bytes.
struct ImageLoop::PixelSum {
  explicit PixelSum(SequenceDataOutputChannels *record) : current(record) {}

  void restart() {
    color = alpha = background = Color(0.0f);
    depth = weight = 0.0f;
    samples = 0;
    written = indexedWritten = 0;
    renderID = -1;
    normal = Vector(0.0f, 0.0f, 0.0f);
  }
  // Adds w times value to the sum of entry i of sums, whose written entries
  // are flagged in mask.
  static void add(Color *sums, unsigned &mask, int i, const Color &value, float w) {
    const unsigned bit = 1u << i;
    sums[i] = ((mask & bit) ? sums[i] : Color(0.0f)) + value * w;
    mask |= bit;
  }

  Color color{0.0f}, alpha{0.0f}, background{0.0f};
  float depth = 0.0f;
  float weight = 0.0f;
  int samples = 0;
  Color channels[kOutputAliasCount];
  unsigned written = 0;
  Color indexed[kIndexedChannels];
  unsigned indexedWritten = 0;
  // The render id of the pixel's first sample that hit something (-1: none
  // did) and the weighted sum of the hit samples' shading normals.
  int renderID = -1;
  Vector normal{0.0f, 0.0f, 0.0f};
  SampleChannels current;
};

// How one render thread watches for an abort while it samples: the
// renderer's flag at every sample, the clock every `stride` samples (a stride
// that follows the samples' cost, so that the clock is read about once a
// millisecond however long a sample takes), and through it the thread
// manager's abort of the run and the renderer's abortRequested (the progress
// callback asked every 20 ms by all render threads together).
struct ImageLoop::AbortWatch {
  using Clock = std::chrono::steady_clock;
  explicit AbortWatch(int *runAborted) : runAborted(runAborted) {}
  int *runAborted;
  static constexpr Clock::duration kLookInterval = std::chrono::milliseconds(1);
  static constexpr int kMaxStride = 4096;
  int stride = 1;
  int countdown = 1;
  Clock::time_point lastLook = Clock::now();
};

ImageLoop::ImageLoop(LumoPluginRenderer &renderer, LumoSequenceData &sd, LumoFrameData &fd, bool moblur,
                     ProgressCallback *progress, std::atomic<int> &aborted, std::atomic<int> &doneBuckets)
    : r(renderer), sd(sd), fd(fd), moblur(moblur), progress(progress), aborted(aborted), doneBuckets(doneBuckets),
      output(sd.imageOutput),
      outputRecord(static_cast<SequenceDataOutputChannels *>(sd.newInterface(EXT_SDATA_OUTPUT_CHANNELS))) {}

void ImageLoop::bucketDone() {
  ProgressCallback *p = progress;
  if (!p) {
    doneBuckets.fetch_add(1);
    return;
  }
  // Counted under the lock, so the reports never go back: a thread that
  // counted first cannot report after one that counted later.
  std::lock_guard<std::mutex> lock(progressLock);
  p->SetProgress(doneBuckets.fetch_add(1) + 1);
  if (p->CheckForAbort()) aborted.store(1);
}

void ImageLoop::threadProc(int *abortFlag, int *, int threadIndex, int) {
  LumoThreadData *td = r.getThreadData(threadIndex);
  if (!td) return;
  AbortWatch watch(abortFlag);
  try {
    for (;;) {
      if (atomicRead(abortFlag) || aborted.load()) return;
      BucketRect rect;
      int index = -1;
      if (!source->take(rect, index)) return;
      // A bucket cut off by an abort is not finished.
      if (!renderBucket(*td->getContext(), rect, watch)) continue;
      source->finished(index);
      bucketDone();
    }
  } catch (const char *text) {
    r.fail("render thread", text);
  } catch (const std::exception &e) {
    r.fail("render thread", e.what());
  } catch (...) {
    r.fail("render thread", nullptr);
  }
}

// Traces one camera sample at image position (x, y) into sum with weight w.
void ImageLoop::sample(LumoContext &rc, float x, float y, float w, PixelSum &sum) {
  rc.clear();
  // The deterministic sampler's key of this camera sample: its pixel and
  // its index there, whatever thread renders it.
  rc.pathKey = dmcHash(dmcHash(uint32_t(int(std::floor(x))), uint32_t(int(std::floor(y)))), uint32_t(sum.samples));
  rc.dmcKey = dmcStreamKey(rc.pathKey, 0, 0);
  SampleChannels &channels = sum.current;
  channels.restart();
  rc.channelWriter = &channels;
  rc.gbufferFragment = &channels;
  rc.imageX = x;
  rc.imageY = y;
  double time = 0.0;
  // Stratify the shutter by the sample index; sample times are in frames.
  if (moblur) {
    const double u = std::fmod((sum.samples + 0.5) * 0.6180339887498949, 1.0);
    time = fd.frameStart + u * (fd.frameEnd - fd.frameStart);
  }
  ++sum.samples;
  sum.weight += w;
  r.traceScreenRay(rc, x, y, time);
  sum.color += rc.rayResult.color * w;
  sum.alpha += (Color(1.0f) - rc.rayResult.transparency) * w;
  sum.background += channels.background * w;
  sum.depth += channels.depth * w;
  // A channel a sample did not write counts as black in the pixel's mean.
  for (unsigned m = channels.written; m; m &= m - 1) {
    const int i = SampleChannels::lowestBit(m);
    PixelSum::add(sum.channels, sum.written, i, channels.values[i], w);
  }
  for (unsigned m = channels.indexedWritten; m; m &= m - 1) {
    const int i = SampleChannels::lowestBit(m);
    PixelSum::add(sum.indexed, sum.indexedWritten, i, channels.indexed[i], w);
  }
  if (rc.hitType != 0) {
    sum.normal += rc.normal * w;
    if (sum.renderID < 0) sum.renderID = hitRenderID(rc);
  }
}

bool ImageLoop::keepSampling(AbortWatch &watch) {
  if (aborted.load(std::memory_order_relaxed)) return false;
  if (--watch.countdown > 0) return true;
  const AbortWatch::Clock::time_point now = AbortWatch::Clock::now();
  const AbortWatch::Clock::duration gap = now - watch.lastLook;
  if (gap < AbortWatch::kLookInterval / 2 && watch.stride < AbortWatch::kMaxStride) watch.stride *= 2;
  else if (gap > AbortWatch::kLookInterval * 2 && watch.stride > 1) watch.stride /= 2;
  watch.countdown = watch.stride;
  watch.lastLook = now;
  if (atomicRead(watch.runAborted)) return false;
  return !r.abortRequested();
}

bool ImageLoop::abortedNow() {
  if (progress && progress->CheckForAbort()) aborted.store(1);
  return aborted.load() != 0;
}

float ImageLoop::filterWeight(float dx, float dy) {
  ImageFilter *f = sd.imageFilter;
  if (!f) return 1.0f;
  const float radius = f->getRadius();
  if (dx * dx + dy * dy > radius * radius) return 0.0f;
  return f->getWeight(dx, dy);
}

// Samples of pixel (px, py) at positions of the deterministic sampler,
// from minSubdivs^2 up to maxSubdivs^2, stopping once the standard error
// of the samples' intensity is within the threshold (checked at powers of
// two, which keep the positions stratified). False when an abort cut the
// pixel short.
bool ImageLoop::samplePixelDMC(LumoContext &rc, int px, int py, PixelSum &sum, AbortWatch &watch) {
  const LumoParams::ImageSampler &is = sd.params.image_sampler;
  const int64_t lo = sampleCount(is.dmc_minSubdivs);
  const int64_t hi = std::max(lo, sampleCount(is.dmc_maxSubdivs));
  const uint32_t key = dmcHash(dmcHash(uint32_t(px), uint32_t(py)), 0xD1B54A32u);
  double s1 = 0.0, s2 = 0.0;
  for (int64_t i = 0; i < hi; ++i) {
    if (!keepSampling(watch)) return false;
    const float dx = dmcValue(key, uint32_t(i), 0) - 0.5f, dy = dmcValue(key, uint32_t(i), 1) - 0.5f;
    sample(rc, px + 0.5f + dx, py + 0.5f + dy, filterWeight(dx, dy), sum);
    const double v = rc.rayResult.color.intensity();
    s1 += v;
    s2 += v * v;
    const int64_t n = i + 1;
    if (n >= lo && n >= 2 && (n & (n - 1)) == 0 && n < hi) {
      const double mean = s1 / double(n), var = s2 / double(n) - mean * mean;
      if ((var > 0.0 ? std::sqrt(var / double(n)) : 0.0) <= double(is.dmc_threshold)) break;
    }
  }
  return true;
}

// n x n stratified samples of pixel (px, py); false when an abort cut the
// pixel short.
bool ImageLoop::samplePixel(LumoContext &rc, int px, int py, int n, PixelSum &sum, AbortWatch &watch) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (!keepSampling(watch)) return false;
      const float dx = (i + 0.5f) / n - 0.5f, dy = (j + 0.5f) / n - 0.5f;
      sample(rc, px + 0.5f + dx, py + 0.5f + dy, filterWeight(dx, dy), sum);
    }
  return true;
}

// The pixel's mean sample into its fragment list.
void ImageLoop::fillList(FragmentList &list, const PixelSum &s) const {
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
  f->setValue(kKindRenderId, &s.renderID);
  const Vector normal = normalize(s.normal);
  f->setValue(kKindNormal, &normal);
  // Into the data part of each region channel of a written alias.
  for (unsigned m = s.written; m; m &= m - 1) {
    const int i = SampleChannels::lowestBit(m);
    const Color v = s.channels[i] * inv;
    f->setValue(kOutputAliases[i], &v);
  }
  for (unsigned m = s.indexedWritten; m; m &= m - 1) {
    const int i = SampleChannels::lowestBit(m);
    if (outputRecord && i < outputRecord->channels.count())
      if (RegionChannelCallback *cb = outputRecord->channels[i]) {
        const Color v = s.indexed[i] * inv;
        f->setValue(cb->getAlias(), &v);
      }
  }
}

// True when the bucket reached the output whole.
bool ImageLoop::renderBucket(LumoContext &rc, const BucketRect &b, AbortWatch &watch) {
  if (!output) {
    PixelSum sum(outputRecord);
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x)
        if (!samplePixel(rc, x, y, 1, sum, watch)) return false;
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
  const LumoParams::ImageSampler &is = sd.params.image_sampler;
  const int w = info.width, h = info.height;
  const size_t pixels = size_t(w) * size_t(h);
  lists.assign(pixels, FragmentList(region));
  // A pixel's sums are only read into its fragment list, so one set serves
  // every pixel in turn: a bucket's worth of them (some 400 bytes a pixel)
  // would be zeroed and streamed through the cache by every render thread.
  PixelSum sum(outputRecord);
  const int base = is.type == 2 ? int(powerOfTwo(is.subdivision_minRate, kMaxSampleRate))
                                : clampedTo(is.fixed_subdivs, 1, kMaxSubdivs);
  // An abort drops the unfinished bucket.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t k = size_t(y) * size_t(w) + size_t(x);
      sum.restart();
      const bool whole = is.type == 1 ? samplePixelDMC(rc, b.x0 + x, b.y0 + y, sum, watch)
                                      : samplePixel(rc, b.x0 + x, b.y0 + y, base, sum, watch);
      if (!whole) return false;
      fillList(lists[k], sum);
    }
    if (abortedNow()) return false;
  }
  if (is.type == 2) {
    // Pixels that differ from a neighbour get the maximum rate.
    const int most = int(powerOfTwo(is.subdivision_maxRate, kMaxSampleRate));
    std::vector<char> more(pixels, 0);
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
        sum.restart();
        if (!samplePixel(rc, b.x0 + x, b.y0 + y, most, sum, watch)) return false;
        fillList(lists[k], sum);
      }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) region->putFragment(b.x0 + x, b.y0 + y, &lists[size_t(y) * size_t(w) + size_t(x)]);
  for (FragmentList &l : lists) l.release();
  output->regionDone(region, 0);
  output->updateRect(b.x0, b.y0, b.x1, b.y1);
  return true;
}

} // namespace LUtils
