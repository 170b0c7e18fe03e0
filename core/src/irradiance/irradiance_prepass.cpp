// The renderer's irradiance maps: registration, the prepass that fills each
// map before the bucket pass, and their release at the end of the sequence.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>

#include "core/include/lumo/frame_data.h"
#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/sequence_data.h"
#include "core/include/lumo/shading/dmc_sampler.h"
#include "core/src/irradiance/irradiance_prepass.h"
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
    rc.dmcKey = dmcStreamKey(rc.pathKey, 0, 0);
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

int LumoPluginRenderer::registerIrradianceMap(IrradianceMapOwner *owner) {
  if (!owner) return -1;
  if (!irradianceMaps) irradianceMaps = std::make_shared<IrradianceMapRegistry>();
  irradianceMaps->entries.push_back({owner, nullptr});
  return int(irradianceMaps->entries.size()) - 1;
}

IrradianceMap *LumoPluginRenderer::getIrradianceMap(int handle) {
  if (!irradianceMaps || handle < 0 || handle >= int(irradianceMaps->entries.size())) return nullptr;
  return irradianceMaps->entries[size_t(handle)].map;
}

int LumoPluginRenderer::getPrepassRate() { return irradianceMaps ? irradianceMaps->rate.load() : 0; }

void LumoPluginRenderer::runIrradiancePrepass(int threadCount) {
  if (!sequenceData || !frameData || !threadManager || aborted.load()) return;
  const LumoParams &p = sequenceData->params;
  if (p.gi.on && p.gi.primary_engine == 0 && (!irradianceMaps || irradianceMaps->giHandle < 0)) {
    auto owner = std::make_unique<CoreGIMapOwner>(sequenceData);
    const int handle = registerIrradianceMap(owner.get());
    irradianceMaps->giOwner = std::move(owner);
    irradianceMaps->giHandle = handle;
  }
  if (!irradianceMaps || irradianceMaps->entries.empty()) return;
  IrradianceMapRegistry &reg = *irradianceMaps;
  // The GI map first, so that the plug-ins' prepasses already see it.
  std::vector<int> handles;
  if (reg.giHandle >= 0) handles.push_back(reg.giHandle);
  for (int h = 0; h < int(reg.entries.size()); ++h)
    if (h != reg.giHandle) handles.push_back(h);
  const int width = std::max(1, frameData->img_width), height = std::max(1, frameData->img_height);
  const double time = moblurOn ? 0.5 * (frameData->frameStart + frameData->frameEnd) : 0.0;
  try {
    for (int h : handles) {
      IrradianceMapRegistry::Entry &e = reg.entries[size_t(h)];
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
      if (progress) progress->SetProgTitle("Irradiance map prepass");
      for (int rate = first, pass = 0; rate <= last && pass < kMaxPasses && !aborted.load(); ++rate, ++pass) {
        PrepassJob job;
        job.r = this;
        job.progress = progress;
        job.pass = pass;
        job.spacing = std::ldexp(1.0, -rate);
        job.cols = int(std::ceil(width / job.spacing));
        job.rows = int(std::ceil(height / job.spacing));
        job.time = time;
        reg.rate.store(rate);
        e.map->beginPass(pass, rate);
        threadManager->run(std::max(1, threadCount), &job, nullptr, 0);
        e.map->endPass();
        // The user's abort ends the prepass and the image.
        if (progress && progress->CheckForAbort()) aborted.store(1);
      }
      reg.rate.store(0);
      e.owner->prepassEnd(e.map);
      if (aborted.load()) return;
      e.owner->mapComplete(e.map);
    }
  } catch (const char *text) {
    fail("irradiance prepass", text);
  } catch (const std::exception &ex) {
    fail("irradiance prepass", ex.what());
  } catch (...) {
    fail("irradiance prepass", nullptr);
  }
}

void LumoPluginRenderer::releaseIrradianceMaps() {
  if (!irradianceMaps) return;
  for (IrradianceMapRegistry::Entry &e : irradianceMaps->entries) {
    if (e.map) e.owner->deleteMap(e.map);
    e.map = nullptr;
  }
  irradianceMaps.reset();
}

} // namespace LUtils
