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
#include "core/src/render/camera_rays_ahead.h"
#include "core/src/render/image_loop.h"
#include "core/src/render/sample_channels.h"
#include "core/src/shading/render_elements.h"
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
constexpr int kKindCameraDepth = 9;
constexpr int kKindVelocity = 10;
constexpr int kTagPixel = -2;

// The render id of the context's hit from its shade data; -1 without one.
int hitRenderID(LumoContext &rc) {
  auto *data = static_cast<PluginBase *>(rc.hit.lumoShadeData);
  auto *ids =
      data ? static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA)) : nullptr;
  return ids ? ids->getRenderID(0) : -1;
}

// The samples of subdivs x subdivs, subdivs taken within 1 .. kMaxSubdivs.
int64_t sampleCount(int subdivs) {
  const int64_t n = clampedTo(subdivs, 1, kMaxSubdivs);
  return n * n;
}

// Sample s (row by row) of a pixel's n x n as an offset from its centre.
void gridOffset(int s, int n, float &dx, float &dy) {
  const int i = s % n, j = s / n;
  dx = (i + 0.5f) / n - 0.5f;
  dy = (j + 0.5f) / n - 0.5f;
}

// The deterministic sampler's key of pixel (px, py), and its sample i as an
// offset from the pixel's centre.
uint32_t dmcPixelKey(int px, int py) { return dmcHash(dmcHash(uint32_t(px), uint32_t(py)), 0xD1B54A32u); }
void dmcOffset(uint32_t key, int64_t i, float &dx, float &dy) {
  dmcPairValues(key, uint32_t(i), 0, dx, dy);
  dx -= 0.5f;
  dy -= 0.5f;
}

// The number of samples after which samplePixelDMC next tests the error, the
// first after sample i: a power of two from lo on, below hi; else hi.
int64_t dmcNextTest(int64_t i, int64_t lo, int64_t hi) {
  const int64_t n = std::max({i + 1, lo, int64_t(2)});
  int64_t p = 1;
  while (p < n) p <<= 1;
  return p < hi ? p : hi;
}

} // namespace

struct ImageLoop::PixelSum : PixelSums {
  using PixelSums::PixelSums;
};

// A render thread's camera rays traced ahead: those of a row of pixels (all
// their samples at one rate, or the deterministic sampler's up to its first
// test), and those of one pixel's samples beyond.
struct ImageLoop::Ahead {
  Ahead(LumoPluginRenderer &r, int thread, bool moblur) : row(r, thread, moblur), pixel(r, thread, moblur) {}
  CameraRaysAhead row, pixel;
};

// Pixels [x0, x1) of row y sampled n x n each in turn, as samplePixel takes
// them, their camera rays traced ahead in `rays`.
struct ImageLoop::GridRun {
  CameraRaysAhead &rays;
  int x0, x1, y, n;
  // The ray traced ahead for sample s of pixel px (none: not traced).
  CameraRayAnswer ray(int px, int s) const {
    const int64_t nn = int64_t(n) * n;
    return rays.answer((px - x0) * nn + s, (x1 - x0) * nn, [this, nn](int64_t k, float &x, float &y) {
      // One sample a pixel at its centre: gridOffset's 0 without its
      // divisions.
      const int64_t p = nn == 1 ? k : k / nn;
      float dx = 0.0f, dy = 0.0f;
      if (nn != 1) gridOffset(int(k - p * nn), n, dx, dy);
      x = int(x0 + p) + 0.5f + dx;
      y = this->y + 0.5f + dy;
    });
  }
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
      outputRecord(static_cast<SequenceDataOutputChannels *>(sd.newInterface(EXT_SDATA_OUTPUT_CHANNELS))),
      keptAliases(
          sample_channels::keptAliasesOf(outputRecord, sd.outputChannels.data(), int(sd.outputChannels.size()))),
      valueChannels(sample_channels::valueChannelsOf(outputRecord)) {}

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
  Ahead ahead(r, threadIndex, moblur);
  try {
    for (;;) {
      if (atomicRead(abortFlag) || aborted.load()) return;
      BucketRect rect;
      int index = -1;
      if (!source->take(rect, index)) return;
      // A bucket cut off by an abort is not finished.
      if (!renderBucket(*td->getContext(), rect, watch, ahead)) continue;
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

// Traces one camera sample at image position (x, y) into sum with weight w;
// the colour the image gets of it.
Color ImageLoop::sample(LumoContext &rc, float x, float y, float w, PixelSum &sum, const CameraRayAnswer &ray) {
  rc.clear();
  // The deterministic sampler's key of this camera sample: its pixel, and
  // its index there, whatever thread renders it.
  rc.pathKey = dmcHash(dmcHash(uint32_t(int(std::floor(x))), uint32_t(int(std::floor(y)))), 0x85EBCA6Bu);
  rc.pathIndex = uint32_t(sum.samples);
  rc.dmcKey = dmcStreamKey(rc.pathKey, 0, 0);
  rc.dmcIndex = rc.pathIndex;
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
  {
    const ArmedCameraRay armed(r, rc, ray);
    r.traceScreenRay(rc, x, y, time);
  }
  // The image shows what the sample adds to its colour (a matte surface's
  // background) with it.
  const Color seen = rc.rayResult.color + channels.added;
  sum.color += seen * w;
  sum.alpha += (Color(1.0f) - rc.rayResult.transparency) * w;
  sum.addSample(w);
  const bool hit = rc.hitType != 0;
  const int renderID = hit && (sum.renderID < 0 || valueChannels.count) ? hitRenderID(rc) : -1;
  if (hit) {
    sum.normal += rc.normal * w;
    if (sum.renderID < 0) sum.renderID = renderID;
  }
  if (valueChannels.count) {
    ChannelSample record;
    record.firstColor = rc.rayResult.color;
    record.secondColor = channels.added;
    record.alpha = Color(1.0f) - rc.rayResult.transparency;
    if (hit) record.normal = rc.normal;
    ChannelHitObject object;
    object.renderID = renderID;
    sum.addSampleValues(valueChannels, hit, record, renderID >= 0 ? &object : nullptr, int(std::floor(x)),
                        int(std::floor(y)), w);
  }
  return seen;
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
// The camera rays of the samples up to the first test are traced ahead with
// those of the row's other pixels [x0, x1), those of each later run up to the
// next test with the run's.
bool ImageLoop::samplePixelDMC(LumoContext &rc, int px, int py, int x0, int x1, PixelSum &sum, AbortWatch &watch,
                               Ahead &ahead) {
  const LumoParams::ImageSampler &is = sd.params.image_sampler;
  const int64_t lo = sampleCount(is.dmc_minSubdivs);
  const int64_t hi = std::max(lo, sampleCount(is.dmc_maxSubdivs));
  const uint32_t key = dmcPixelKey(px, py);
  const int64_t first = dmcNextTest(0, lo, hi);
  const auto rowPosition = [&](int64_t k, float &x, float &y) {
    const int p = int(x0 + k / first);
    float dx, dy;
    dmcOffset(dmcPixelKey(p, py), k % first, dx, dy);
    x = p + 0.5f + dx;
    y = py + 0.5f + dy;
  };
  int64_t runStart = 0, runEnd = first;
  const auto runPosition = [&](int64_t k, float &x, float &y) {
    float dx, dy;
    dmcOffset(key, runStart + k, dx, dy);
    x = px + 0.5f + dx;
    y = py + 0.5f + dy;
  };
  double s1 = 0.0, s2 = 0.0;
  for (int64_t i = 0; i < hi; ++i) {
    if (!keepSampling(watch)) return false;
    if (i == runEnd) {
      runStart = i;
      runEnd = dmcNextTest(i, lo, hi);
      ahead.pixel.restart();
    }
    const CameraRayAnswer ray = i < first ? ahead.row.answer((px - x0) * first + i, (x1 - x0) * first, rowPosition)
                                  : ahead.pixel.answer(i - runStart, runEnd - runStart, runPosition);
    float dx, dy;
    dmcOffset(key, i, dx, dy);
    const double v = sample(rc, px + 0.5f + dx, py + 0.5f + dy, filterWeight(dx, dy), sum, ray).intensity();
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
// The pixel is one of the run's, its camera rays traced ahead there.
bool ImageLoop::samplePixel(LumoContext &rc, int px, int py, int n, PixelSum &sum, AbortWatch &watch,
                            const GridRun &run) {
  for (int s = 0; s < n * n; ++s) {
    if (!keepSampling(watch)) return false;
    float dx, dy;
    gridOffset(s, n, dx, dy);
    sample(rc, px + 0.5f + dx, py + 0.5f + dy, filterWeight(dx, dy), sum, run.ray(px, s));
  }
  return true;
}

// The pixel's mean sample into its fragment list; most is the number of
// samples the pixel could have had (its sample rate's whole).
void ImageLoop::fillList(FragmentList &list, const PixelSum &s, int64_t most) const {
  Fragment *f = list.findOrAdd(kTagPixel);
  if (!f) return;
  f->reset(1);
  const float inv = s.weight != 0.0f ? 1.0f / s.weight : 0.0f;
  const Color colour = s.color * inv, alpha = s.alpha * inv;
  const Color transparency = Color(1.0f) - alpha;
  const int bg = sample_channels::elementOf(aliasBackground);
  const Color background = (s.written >> bg) & 1 ? s.channels[bg] * inv : Color(0.0f);
  const float depth = s.depth * inv, cameraDepth = s.cameraDepth * inv;
  const Vector velocity = s.velocity * inv;
  f->setColor(colour);
  f->setValue(kKindColor, &colour);
  f->setValue(kKindTransparency, &transparency);
  f->setValue(kKindBackground, &background);
  f->setValue(kKindDepth, &depth);
  if (keptAliases & shading::aliasBit(aliasZDepth)) f->setValue(kKindCameraDepth, &cameraDepth);
  if (keptAliases & shading::aliasBit(aliasVelocity)) f->setValue(kKindVelocity, &velocity);
  f->setValue(kKindRenderId, &s.renderID);
  const Vector normal = normalize(s.normal);
  f->setValue(kKindNormal, &normal);
  // Into the data part of each region channel of a written alias.
  for (uint64_t m = s.written & keptAliases; m; m &= m - 1) {
    const int i = sample_channels::lowestBit(m);
    const Color v = s.channels[i] * inv;
    f->setValue(aliasAtmosphere + i, &v);
  }
  for (int k = 0; k < valueChannels.count; ++k) {
    const Color v = s.sampleValues[k] * inv;
    f->setValue(valueChannels.callbacks[k]->getAlias(), &v);
  }
  if (keptAliases & shading::aliasBit(aliasSampleRate)) {
    const Color rate(most > 0 ? float(s.samples) / float(most) : 0.0f);
    f->setValue(aliasSampleRate, &rate);
  }
  for (unsigned m = s.indexedWritten; m; m &= m - 1) {
    const int i = sample_channels::lowestBit(m);
    if (outputRecord && i < outputRecord->channels.count())
      if (RegionChannelCallback *cb = outputRecord->channels[i]) {
        const Color v = s.indexed[i] * inv;
        f->setValue(cb->getAlias(), &v);
      }
  }
}

// True when the bucket reached the output whole.
bool ImageLoop::renderBucket(LumoContext &rc, const BucketRect &b, AbortWatch &watch, Ahead &ahead) {
  if (!output) {
    PixelSum sum(outputRecord, keptAliases);
    for (int y = b.y0; y < b.y1; ++y) {
      ahead.row.restart();
      const GridRun run{ahead.row, b.x0, b.x1, y, 1};
      for (int x = b.x0; x < b.x1; ++x)
        if (!samplePixel(rc, x, y, 1, sum, watch, run)) return false;
    }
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
  PixelSum sum(outputRecord, keptAliases);
  const int base = is.type == 2 ? int(powerOfTwo(is.subdivision_minRate, kMaxSampleRate))
                                : clampedTo(is.fixed_subdivs, 1, kMaxSubdivs);
  const int most = is.type == 2 ? int(powerOfTwo(is.subdivision_maxRate, kMaxSampleRate)) : base;
  // The most samples a pixel can take, the whole of its sample rate.
  const int64_t mostSamples = is.type == 1 ? std::max(sampleCount(is.dmc_minSubdivs), sampleCount(is.dmc_maxSubdivs))
                                           : int64_t(std::max(base, most)) * std::max(base, most);
  // An abort drops the unfinished bucket.
  for (int y = 0; y < h; ++y) {
    ahead.row.restart();
    const GridRun run{ahead.row, b.x0, b.x1, b.y0 + y, base};
    for (int x = 0; x < w; ++x) {
      const size_t k = size_t(y) * size_t(w) + size_t(x);
      sum.restart();
      const bool whole = is.type == 1 ? samplePixelDMC(rc, b.x0 + x, b.y0 + y, b.x0, b.x1, sum, watch, ahead)
                                      : samplePixel(rc, b.x0 + x, b.y0 + y, base, sum, watch, run);
      if (!whole) return false;
      fillList(lists[k], sum, mostSamples);
    }
    if (abortedNow()) return false;
  }
  if (is.type == 2) {
    // Pixels that differ from a neighbour get the maximum rate.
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
        ahead.pixel.restart();
        const GridRun run{ahead.pixel, b.x0 + x, b.x0 + x + 1, b.y0 + y, most};
        if (!samplePixel(rc, b.x0 + x, b.y0 + y, most, sum, watch, run)) return false;
        fillList(lists[k], sum, mostSamples);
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
