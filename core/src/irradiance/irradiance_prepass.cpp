// The registry of a renderer's irradiance maps: registration, the prepass that
// fills each map before the bucket pass, and their release at the end of the
// sequence.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>

#include "core/src/irradiance/irradiance_prepass.h"
#include "core/src/render/image_size.h"
#include "lumo/frame_data.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"
#include "utils/messages/progress_callback.h"
#include "utils/threads/atomics.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

namespace {

// Passes a map may ask for (the pass index lives in 4 bits of a sample).
constexpr int kMaxPasses = 15;
// Rates beyond these would trace nothing useful or far too much.
constexpr int kLowestRate = -8;
constexpr int kHighestRate = 4;
// The progress of a prepass goes up in this many steps at most.
constexpr double kProgressSteps = 1000.0;

// One prepass pass: rows of prepass points taken by the render threads,
// each point a camera ray in sampling mode 3.
class PrepassJob : public MultiThreaded {
public:
  LumoPluginRenderer *r = nullptr;
  ProgressCallback *progress = nullptr;
  int pass = 0;
  double spacing = 1.0;
  int rows = 0, cols = 0;
  double time = 0.0;
  std::atomic<int> nextRow{0};
  std::mutex progressLock;

  void threadProc(int *abortFlag, int *, int threadIndex, int) override {
    LumoThreadData *td = r->getThreadData(threadIndex);
    LumoContext *rc = td ? td->getContext() : nullptr;
    if (!rc) return;
    try {
      for (;;) {
        if (atomicRead(abortFlag) || r->wasAborted() || abortedNow()) return;
        const int row = nextRow.fetch_add(1);
        if (row >= rows) return;
        for (int col = 0; col < cols; ++col) point(*rc, row, col);
      }
    } catch (const char *text) {
      r->fail("irradiance prepass", text);
    } catch (const std::exception &e) {
      r->fail("irradiance prepass", e.what());
    } catch (...) {
      r->fail("irradiance prepass", nullptr);
    }
  }

private:
  void point(LumoContext &rc, int row, int col) {
    const float x = float((col + 0.5) * spacing), y = float((row + 0.5) * spacing);
    // Samples made here join the map in image order.
    setIrradianceQueryKey((uint64_t(uint32_t(row)) << 32) | uint32_t(col));
    rc.clear();
    rc.pathKey = dmcHash(dmcHash(uint32_t(col), uint32_t(row)), 0x5EED1A00u + uint32_t(pass));
    rc.pathIndex = 0;
    rc.dmcKey = dmcStreamKey(rc.pathKey, 0, 0);
    rc.dmcIndex = 0;
    rc.samplingMode = LumoContext::samplingPrepass;
    rc.imageX = x;
    rc.imageY = y;
    r->traceScreenRay(rc, x, y, time);
  }
  bool abortedNow() {
    if (!progress) return false;
    std::lock_guard<std::mutex> lock(progressLock);
    return progress->CheckForAbort() != 0;
  }
};

} // namespace

IrradianceMapRegistry::IrradianceMapRegistry() = default;

IrradianceMapRegistry::~IrradianceMapRegistry() {
  // Only the core's own map is known to be alive here; the plug-ins' maps go
  // back to their owners when the sequence ends.
  if (giOwner && giMap()) giOwner->deleteMap(giMap());
}

int IrradianceMapRegistry::add(IrradianceMapOwner *owner) {
  if (!owner) return -1;
  entries.push_back({owner, nullptr});
  return int(entries.size()) - 1;
}

IrradianceMap *IrradianceMapRegistry::map(int handle) const {
  if (handle < 0 || handle >= int(entries.size())) return nullptr;
  return entries[size_t(handle)].map;
}

void IrradianceMapRegistry::runPrepass(LumoPluginRenderer &r, LumoSequenceData &sd, LumoFrameData &fd,
                                       ThreadManager &threadManager, ProgressCallback *progress, int threadCount,
                                       bool moblur, std::atomic<int> &aborted) {
  if (aborted.load()) return;
  const LumoParams &p = sd.params;
  if (p.gi.on && p.gi.primary_engine == 0 && giHandle < 0) {
    giOwner = std::make_unique<CoreGIMapOwner>(&sd);
    giHandle = add(giOwner.get());
  }
  if (entries.empty()) return;
  // The GI map first, so that the plug-ins' prepasses already see it.
  std::vector<int> handles;
  if (giHandle >= 0) handles.push_back(giHandle);
  for (int h = 0; h < int(entries.size()); ++h)
    if (h != giHandle) handles.push_back(h);
  const ImageSize size = frameImageSize(&fd);
  const double time = moblur ? 0.5 * (fd.frameStart + fd.frameEnd) : 0.0;
  try {
    for (int h : handles) {
      Entry &e = entries[size_t(h)];
      if (e.map && !e.owner->keepsMap()) {
        e.owner->deleteMap(e.map);
        e.map = nullptr;
      }
      if (!e.map) e.map = e.owner->createMap();
      if (!e.map) continue;
      e.owner->prepassBegin(e.map);
      int first = 0, last = 0;
      e.map->getPrepassRates(first, last);
      first = std::min(std::max(first, kLowestRate), kHighestRate);
      last = std::min(std::max(last, first), kHighestRate);
      // Progress counts the sample points of all passes, each pass four
      // times the one before, so that the estimate of the time left holds.
      const auto points = [&size](int rate) {
        const double spacing = std::ldexp(1.0, -rate);
        return std::ceil(size.width / spacing) * std::ceil(size.height / spacing);
      };
      double allPoints = 0.0, donePoints = 0.0;
      for (int rate = first, pass = 0; rate <= last && pass < kMaxPasses; ++rate, ++pass) allPoints += points(rate);
      const double unit = std::max(1.0, allPoints / kProgressSteps);
      if (progress) {
        progress->SetProgTitle("Irradiance map prepass");
        progress->SetTotal(int(std::ceil(allPoints / unit)));
        progress->SetProgress(0);
      }
      for (int rate = first, pass = 0; rate <= last && pass < kMaxPasses && !aborted.load(); ++rate, ++pass) {
        PrepassJob job;
        job.r = &r;
        job.progress = progress;
        job.pass = pass;
        job.spacing = std::ldexp(1.0, -rate);
        job.cols = int(std::ceil(size.width / job.spacing));
        job.rows = int(std::ceil(size.height / job.spacing));
        job.time = time;
        this->rate.store(rate);
        e.map->beginPass(pass, rate);
        threadManager.run(std::max(1, threadCount), &job, nullptr, 0);
        e.map->endPass();
        donePoints += points(rate);
        if (progress) progress->SetProgress(int(donePoints / unit));
        // The user's abort ends the prepass and the image.
        if (progress && progress->CheckForAbort()) aborted.store(1);
      }
      this->rate.store(0);
      e.owner->prepassEnd(e.map);
      if (aborted.load()) return;
      e.owner->mapComplete(e.map);
    }
  } catch (const char *text) {
    r.fail("irradiance prepass", text);
  } catch (const std::exception &ex) {
    r.fail("irradiance prepass", ex.what());
  } catch (...) {
    r.fail("irradiance prepass", nullptr);
  }
}

void IrradianceMapRegistry::release() {
  for (Entry &e : entries) {
    if (e.map) e.owner->deleteMap(e.map);
    e.map = nullptr;
  }
  entries.clear();
  giHandle = -1;
  giOwner.reset();
  rate.store(0);
}

} // namespace LUtils
