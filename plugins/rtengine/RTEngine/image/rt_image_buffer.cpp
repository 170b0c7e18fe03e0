// The image buffer's set-up, restart and refresh loop, work orders, sample
// placement and bundle intake.
#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"

#include <algorithm>
#include <chrono>

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/transport.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/hilbert_points.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/image/tile_patterns.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "utils/threads/atomics.h"
#include "plugins/sdk/render_threads.h"

namespace LUtils {

namespace {

// The sample rate is measured over at least this long.
constexpr uint32_t kRatePeriodMs = 500;
// A restart waits no longer for the render threads.
constexpr int kRestartWaitMs = 66;
// Must agree with levelStart in the header, which has one entry for each level from 0 to 64.
constexpr int kPreviewLevels = 64;
// Lens numbers are the sample's 23rd dimension, the roulette number its
// 797th.
constexpr uint32_t kRouletteDimension = 797;
// Keeps a sample inside its own pixel even if the random number comes out as 1, which would
// otherwise move it to the next pixel.
constexpr double kMaxSubPixel = 0.9999;
// Two bytes each for x and y, three four-byte floats for the colour, and one last byte: 2 + 2 + 12
// + 1.
constexpr size_t kItemBytes = 17;
// Serves both as the side of a preview tile in pixels and as the number of positions nextSamples
// copies to xBlock and yBlock at a time.
constexpr int kBlock = 8;

// The points of the curve over a side of 2^k >= max(w, h), cut to w x h.
void fillLevelList(std::vector<LevelPoint> &list, int w, int h) {
  list.clear();
  // The curve is square, so the longer side decides its size: 20 x 10 uses a 32 x 32 curve and
  // keeps 200 of its 1024 points.
  const int n = std::max(w, h);
  uint32_t size = 1;
  while (size < uint32_t(n) && size < (1u << 30)) size <<= 1;
  // Held until the function returns, because curve refers into the shared cache and another
  // image's setup could erase the same size during the copy.
  std::lock_guard<std::mutex> hold(hilbertCacheLock());
  const std::vector<HilbertPoint> &curve = hilbertPoints(size);
  list.reserve(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
  for (const HilbertPoint &p : curve)
    if (p.x < w && p.y < h) list.push_back(LevelPoint{uint16_t(p.x), uint16_t(p.y)});
  // Ends the life of the vector behind curve, so nothing may read it after this line.
  eraseHilbertPoints(size);
}

} // namespace

RTImageBuffer::RTImageBuffer() : rateTick(tickMs()) {}

RTImageBuffer::~RTImageBuffer() { window = nullptr; }

uint32_t RTImageBuffer::tickMs() {
  using namespace std::chrono;
  // The value wraps after about 49.7 days. Callers only subtract two ticks as unsigned numbers,
  // which stays right across one wrap.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool RTImageBuffer::slave() const { return renderer && renderer->isSlave; }

// Shares the store only when a partner runs on this machine: one of the render hosts for a client,
// the client for a slave. It reads renderer, so setup must assign that first.
void RTImageBuffer::decideSharing() {
  LumoRenderer *core = renderer ? renderer->data->coreRenderer.load() : nullptr;
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  bool local = false;
  if (sd && !sd->renderHosts.empty()) {
    for (const std::string &host : sd->renderHosts) local |= isLocalIP(host.c_str());
  } else if (sd && slave()) {
    // Only a slave has a client to share with. A render of its own, with no
    // render hosts, keeps its samples private: the shared objects are named
    // per user, and every other render of that user on this machine would
    // otherwise pour its samples into this image.
    const std::string client = getClientIP();
    local = !client.empty() && isLocalIP(client.c_str());
  }
  // The displaying process makes the shared objects; the others join them.
  sharing = local && store.enableSharing(true, !slave());
  // Also reached when a partner is local but sharing could not be enabled; the store is then set
  // to private use.
  if (!sharing) store.enableSharing(false, false);
}

// Sizes are clamped to 16 bits because LevelPoint and the bundle items hold coordinates in two
// bytes.
void RTImageBuffer::setup(int w, int h, void *wnd, ThreadManager *manager, RTRenderer *r) {
  w = std::max(0, std::min(w, 0xFFFF));
  h = std::max(0, std::min(h, 0xFFFF));
  {
    SectionGuard<SpinCriticalSection> guard(lock);
    // Rounds up so that a partial tile at the right or bottom edge counts: width 100 gives 13
    // tiles.
    const int tx = (w + kBlock - 1) / kBlock, ty = (h + kBlock - 1) / kBlock;
    tilesX = tx;
    buildTilePatterns(tx * ty);
    fillLevelList(levelLists[0], w, h);
    fillLevelList(levelLists[1], tx, ty);
    const uint64_t tiles = uint64_t(tx) * uint64_t(ty);
    uint64_t positions = 0;
    // Sums run from level 64 downwards. A 16 x 16 image has 4 tiles, so levelStart[64] is 4,
    // levelStart[63] is 8 and levelStart[1] is 256; level 0 then adds 256 pixels for 512.
    for (int level = kPreviewLevels; level >= 1; --level) levelStart[level] = positions += tiles;
    levelStart[0] = positions + uint64_t(w) * uint64_t(h);
  }
  renderer = r;
  window = wnd;
  threadManager = manager;
  decideSharing();
  rgbImage.clear();
  width = w;
  height = h;
  {
    std::lock_guard<std::mutex> hold(loopLock);
    // A stop request left from an earlier run would end the new loop at its first wait.
    stopRequested.store(0);
  }
  // A slave that does not share skips this, as its samples travel back in bundles.
  if (sharing || !slave()) store.resize(w, h);
  LumoRenderer *core = renderer ? renderer->data->coreRenderer.load() : nullptr;
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  const size_t threads = size_t(renderThreadCount(sd));
  lensSamplesA.assign(threads * kLensFloats, 0.0f);
  lensSamplesB.assign(threads * kLensFloats, 0.0f);
  if (slave()) {
    // A slave shows nothing: its samples go back to the client.
    endLoop();
    return;
  }
  restart();
  if (window) rgbImage.assign(size_t(w) * size_t(h) * 3, 0);
  if (!threadManager) return;
  // The loop runs from here: a stop before its thread starts waits for it.
  {
    std::lock_guard<std::mutex> hold(loopLock);
    running.store(1);
  }
  threadManager->postJob(this, nullptr);
}

// The request is raised under loopLock, so the loop cannot miss it between testing the flag and
// going to sleep. If no loop was posted, running is 0 and the wait returns at once.
void RTImageBuffer::endLoop() {
  std::unique_lock<std::mutex> hold(loopLock);
  stopRequested.store(1);
  loopWake.notify_all();
  loopWake.wait(hold, [&] { return running.load() == 0; });
}

// Must be called without lock held: render threads take it in nextSamples and takeSamples and
// might otherwise never get to acknowledge. When the time is up the restart goes ahead regardless,
// and the new epoch keeps late bundles out.
void RTImageBuffer::restart() {
  if (!threadEvents.empty()) {
    signalReset();
    const uint32_t start = tickMs();
    for (size_t i = 0; i < threadEvents.size(); ++i) {
      // The limit covers all threads together: if the first takes 50 ms, 16 ms remain for the
      // rest.
      const int left = kRestartWaitMs - int(tickMs() - start);
      if (left <= 0 || !threadEvents[i]->wait(left)) break;
    }
    clearReset();
  }
  SectionGuard<SpinCriticalSection> guard(lock);
  restartLocked();
}

void RTImageBuffer::restartLocked() {
  store.lock(NamedSemaphore::kForever);
  // From here on takeSamples rejects bundles from work orders of the previous epoch.
  store.bumpEpoch();
  // Has to be read before handedOut is zeroed below. That zero sends the schedule back to the
  // first preview pass.
  restartSample = handedOut;
  rateSamples = 0;
  if (!slave()) store.invalidate();
  store.reset();
  handedOut = 0;
  itemsTaken = 0;
  store.unlock();
}

void RTImageBuffer::beginFirstPass() {
  firstPassReported = 0;
  if (!progress) return;
  progress->SetTotal(kFirstPassTotal);
  progress->SetProgress(0);
}

int RTImageBuffer::firstPassShare() {
  // Once the full share is reported, the counts are no longer read until beginFirstPass starts
  // over, which spares taking the lock at every refresh.
  if (!progress || firstPassReported == kFirstPassTotal) return firstPassReported;
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (pixels == 0) return 0;
  SubSampleStore::MergedCounts counts;
  {
    SectionGuard<SpinCriticalSection> guard(lock);
    counts = store.mergedCounts();
  }
  if (counts.fewest > 0) return kFirstPassTotal;
  // Capped at 999, so 1000 can only come from the test above that no pixel is empty. With 153600
  // of 307200 pixels sampled the share is 500.
  return int(std::min<uint64_t>(kFirstPassTotal - 1, uint64_t(counts.pixelsWithSamples) * kFirstPassTotal / pixels));
}

void RTImageBuffer::reportFirstPass(int share) {
  if (!progress || share == firstPassReported) return;
  firstPassReported = share;
  progress->SetProgress(share);
}

int RTImageBuffer::run(void *) {
  {
    std::lock_guard<std::mutex> hold(loopLock);
    running.store(1);
  }
  beginFirstPass();
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(loopLock);
      // Read anew each round, so a changed refresh interval applies from the next wait.
      const auto interval = std::chrono::milliseconds(RTEngineState::instance().refreshInterval());
      // True means a stop was requested; a plain time-out gives false and leads on to a refresh.
      if (loopWake.wait_for(hold, interval, [&] { return stopRequested.load() != 0; })) break;
    }
    const int share = firstPassShare();
    if (output) output->refresh(*this);
    reportFirstPass(share);
    bool restarting = false;
    {
      SectionGuard<SpinCriticalSection> guard(lock);
      // Something must have been shown since the last reset; otherwise the
      // request stays pending.
      restarting = restartRequested.load() && store.readOut;
    }
    if (restarting) {
      // Called after the guard above has ended, because restart takes the same lock itself.
      restart();
      {
        SectionGuard<SpinCriticalSection> guard(lock);
        // Changed under lock because packWorkOrder copies the count into each order under it.
        ++restartCount;
        restartRequested.store(0);
      }
      beginFirstPass();
    }
  }
  {
    std::lock_guard<std::mutex> hold(loopLock);
    running.store(0);
  }
  loopWake.notify_all();
  return 0;
}

void RTImageBuffer::stop() {
  // The loop must have ended before window is cleared and sharing is switched off, since a refresh
  // could still be using them.
  endLoop();
  window = nullptr;
  // The shared objects end with the run (the displaying process removes
  // them).
  SectionGuard<SpinCriticalSection> guard(lock);
  store.enableSharing(false, false);
  sharing = false;
}

bool RTImageBuffer::packWorkOrder(unsigned char *buffer, int64_t samples) {
  SectionGuard<SpinCriticalSection> guard(lock);
  WorkOrder order;
  const RTCamera camera = RTEngineState::instance().camera();
  order.eye = camera.eye;
  order.target = camera.target;
  order.up = camera.up;
  order.restartCount = restartCount;
  order.firstSample = handedOut;
  order.sampleCount = samples;
  order.restartSample = restartSample;
  if (renderer) {
    order.traceDepth = atomicRead(&renderer->traceDepth);
    order.samplesPerPixel = atomicRead(&renderer->samplesPerPixel);
    order.useGI = atomicRead(&renderer->useGI);
    order.coherentTracing = atomicRead(&renderer->coherentTracing);
  }
  const uint32_t e = store.epoch();
  order.epoch = e == kNoEpoch ? 0 : e;
  order.write(buffer);

  // Advanced after the order is written, so orders join without gaps: 1024 samples from 0 are
  // followed by an order starting at 1024.
  handedOut += uint64_t(samples);
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  // During the preview levels an eighth of the pixel count is enough for a measurement, 60000
  // samples for 800 x 600; later it takes one sample per pixel.
  const uint64_t threshold = handedOut <= levelStart[1] ? pixels / 8 : pixels;
  const uint32_t now = tickMs();
  const uint32_t elapsed = now - rateTick;
  if (rateSamples >= threshold && elapsed >= kRatePeriodMs) {
    samplesPerSecond = float(double(rateSamples) / (elapsed * 0.001));
    rateTick = now;
    rateSamples = 0;
  }
  // Added after the measurement, so this order's samples count towards the next period and not the
  // one just closed.
  rateSamples += uint64_t(samples);
  return true;
}

void RTImageBuffer::nextSamples(SampleRecord *records, double *xBlock, double *yBlock, const WorkOrder &order) {
  if (order.sampleCount <= 0 || !records) return;
  SectionGuard<SpinCriticalSection> guard(lock);
  const uint64_t spp = uint64_t(std::max(order.samplesPerPixel, 1));
  const uint64_t pixels = levelLists[0].size();
  const uint64_t tiles = levelLists[1].size();
  // The level's range [base, end) is kept between samples, and the search below runs only when s
  // leaves it. The -1 forces a search for the first sample.
  int level = -1;
  uint64_t base = 0, end = 0;
  for (int64_t j = 0; j < order.sampleCount; ++j) {
    const uint64_t s = order.firstSample + uint64_t(j);
    if (level < 0 || s < base || s >= end) {
      level = 0;
      // Stands if no preview level matches: level 0 begins where the previews end and has no upper
      // end.
      base = spp * levelStart[1];
      end = UINT64_MAX;
      for (int L = kPreviewLevels; L >= 1; --L)
        if (s < spp * levelStart[L]) {
          level = L;
          // A level begins where the one above it ends. With 4 tiles and spp 1, sample 5 falls in
          // level 63, from 4 to 8, so r is 1 and the pass is 1.
          base = L == kPreviewLevels ? 0 : spp * levelStart[L + 1];
          end = spp * levelStart[L];
          break;
        }
    }
    const uint64_t r = s - base;
    int px = 0, py = 0, levelValue = 0;
    uint64_t subIndex = 0;
    if (level >= 1 && tiles) {
      const int pass = kPreviewLevels - level;
      // Dividing by spp keeps spp consecutive samples on one tile before moving to the next on the
      // curve.
      const LevelPoint tile = levelLists[1][size_t((r / spp) % tiles)];
      const int t = tile.y * tilesX + tile.x;
      px = kBlock * tile.x + tileSampleOffset(t, pass, 0);
      py = kBlock * tile.y + tileSampleOffset(t, pass, 1);
      levelValue = pass;
      subIndex = r % spp;
    } else if (pixels) {
      const uint64_t X = r / spp;
      const LevelPoint p = levelLists[0][size_t(X % pixels)];
      const uint64_t pass = X / pixels;
      px = p.x;
      py = p.y;
      levelValue = int(std::min<uint64_t>(uint64_t(kPreviewLevels) + pass, INT32_MAX));
      // Index 0 to spp - 1 belong to the previews, so full passes start one block later: with spp
      // 4, pass 0 uses 4 to 7 and pass 1 uses 8 to 11. A pixel thus does not repeat its preview
      // numbers.
      subIndex = r % spp + spp * (pass + 1);
    }
    SampleRecord &rec = records[j];
    // Coherent tracing gives all pixels the same seed, so samples with equal index share their
    // offsets inside the pixel.
    rec.seed = order.coherentTracing ? 0 : pixelSeed(px, py);
    rec.sampleIndex = int32_t(uint32_t(subIndex));
    const float u = lowDiscrepancySample(uint32_t(rec.seed), uint32_t(rec.sampleIndex), 0, 0);
    const float v = lowDiscrepancySample(uint32_t(rec.seed), uint32_t(rec.sampleIndex), 0, 1);
    rec.x = px + std::min(double(u), kMaxSubPixel);
    rec.y = py + std::min(double(v), kMaxSubPixel);
    rec.roulette = lowDiscrepancySample(uint32_t(rec.seed), uint32_t(rec.sampleIndex), kRouletteDimension, 0);
    rec.colourSum = Color(0.0f);
    // Only the address is stored, so the order must outlive the records.
    rec.workOrder = &order;
    rec.restartCount = order.restartCount;
    rec.level = levelValue;
    // Copies on j = 7, 15 and so on. Positions after the last full eight are not copied: 20
    // samples fill two blocks and leave four out.
    if ((j + 1) % kBlock == 0 && xBlock && yBlock) {
      for (int k = 0; k < kBlock; ++k) {
        xBlock[k] = records[j - (kBlock - 1) + k].x;
        yBlock[k] = records[j - (kBlock - 1) + k].y;
      }
      xBlock += kBlock;
      yBlock += kBlock;
    }
  }
}

// Both callers hold lock and the store's lock. Each slot is released only after its merge, and a
// negative slot number ends the loop.
bool RTImageBuffer::mergeReady() {
  bool merged = false;
  for (int n; (n = store.nextReadySlot()) >= 0;) {
    store.mergeSlot(n);
    store.releaseSlot(n);
    merged = true;
  }
  return merged;
}

void RTImageBuffer::takeSamples(const unsigned char *items, int count, int restart, uint32_t bundleEpoch) {
  SectionGuard<SpinCriticalSection> guard(lock);
  if (!store.lock(bundleLockMs)) return;
  store.noteEpoch(bundleEpoch);
  // The test for kNoEpoch keeps a bundle without an epoch from matching a store that has none
  // either.
  if (items && count > 0 && bundleEpoch == store.epoch() && bundleEpoch != kNoEpoch) {
    store.dropFreedSlots();
    for (int i = 0; i < count; ++i) {
      const unsigned char *item = items + size_t(i) * kItemBytes;
      // Coordinates arrive low byte first: bytes 0x34 0x12 give 4660.
      const int x = int(item[0] | item[1] << 8), y = int(item[2] | item[3] << 8);
      const Color c(getLEFloat(item + 4), getLEFloat(item + 8), getLEFloat(item + 12));
      store.addSample(x, y, c, restart, item[16]);
    }
    itemsTaken += uint64_t(count);
    const bool distributed = renderer && renderer->data->distributedMode.load();
    // mergeReady comes last because it changes the store; slaves and distributed runs must only
    // file their samples here.
    if (!slave() && !distributed && mergeReady()) {
      if (output) output->show(*this, false);
      // Lets the refresh loop act on a pending restart request, which it holds back until
      // something was shown.
      store.readOut = 1;
    }
  }
  store.unlock();
  sharing = store.sharing();
}

// Does the merging half of takeSamples with no new items, waiting for the store without a time
// limit.
void RTImageBuffer::mergeClients() {
  SectionGuard<SpinCriticalSection> guard(lock);
  store.lock(NamedSemaphore::kForever);
  store.dropFreedSlots();
  if (!slave() && mergeReady()) {
    if (output) output->show(*this, true);
    store.readOut = 1;
  }
  store.unlock();
  sharing = store.sharing();
}

int RTImageBuffer::pixelSamplesShown() {
  SectionGuard<SpinCriticalSection> guard(lock);
  return store.fewestMergedSamples();
}

bool RTImageBuffer::tookSamples() {
  SectionGuard<SpinCriticalSection> guard(lock);
  // mergeClients can show other processes' samples without raising itemsTaken, so readOut is
  // tested as well.
  return itemsTaken > 0 || store.readOut;
}

void RTImageBuffer::showNow(RTImageOutput &out) {
  SectionGuard<SpinCriticalSection> guard(lock);
  if (!store.lock(NamedSemaphore::kForever)) return;
  out.show(*this, false);
  store.unlock();
}

void RTImageBuffer::shareSamples() {
  SectionGuard<SpinCriticalSection> guard(lock);
  // A private store is used by this process alone, where lock is enough; the store's own lock is
  // needed only when shared.
  if (sharing && !store.lock(NamedSemaphore::kForever)) return;
  store.takeResetRequest();
  if (sharing) store.unlock();
}

// The vector is not guarded by lock, so it must be set while no render thread can acknowledge and
// no restart is waiting.
void RTImageBuffer::setThreadEvents(int count) {
  threadEvents.clear();
  for (int i = 0; i < count; ++i) threadEvents.push_back(std::make_unique<Event>(0));
}

void RTImageBuffer::acknowledgeReset(int threadIndex) {
  if (threadIndex >= 0 && threadIndex < int(threadEvents.size())) threadEvents[size_t(threadIndex)]->set();
}

bool RTImageBuffer::acknowledged(int threadIndex, int timeoutMs) {
  if (threadIndex < 0 || threadIndex >= int(threadEvents.size())) return false;
  // The events reset themselves, so a successful wait uses up the acknowledgement and a second
  // call waits for a new one.
  return threadEvents[size_t(threadIndex)]->wait(timeoutMs);
}

} // namespace LUtils
