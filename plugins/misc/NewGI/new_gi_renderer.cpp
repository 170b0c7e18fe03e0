// The GI renderer's hooks and its frame loop: the frame's objects, the
// light-tracing buffer and the lights, the workers' sample loop and the
// final pass.
#include "plugins/misc/NewGI/new_gi_renderer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>

#include "lumo/lumo_plugin.h"
#include "lumo/plugin_renderer.h"
#include "lumo/region_done_callback.h"
#include "lumo/shading/light_interface.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "utils/messages/progress_callback.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"
#include "utils/pluginmanager/plugin_manager.h"
#include "utils/threads/thread_manager.h"

namespace LumoNewGI {

using namespace LUtils;

// Renders a frame by running one job on all workers, each of which takes pixel numbers from a
// shared counter, adds a traced sample to the buffer and writes the pixel's current estimate.
// renderFrame sets up the pointers, buffer, lights and worker records before the job starts, so
// the workers can read them without a lock; the buffer's sums and counts change under the pixel
// lock. Worker 0 also drives the progress display and, once all have finished, writes the image
// again.
std::atomic<uint32_t> NewGIRenderer::lightPathCounter{0};

namespace {

// The frame buffer is refreshed, splats flushed and the abort polled once per
// this many samples of a worker.
constexpr int64_t kCheckInterval = 1024;
// Worker 0 waits for the others in steps of this many milliseconds.
constexpr int kWaitStepMs = 500;
// The trace depth and the engine settings the core expects of an engine
// that renders its frames itself.
constexpr int kMaxTraceDepth = 100;

} // namespace

namespace {

class RenderingThreadProc : public MultiThreaded {
public:
  explicit RenderingThreadProc(NewGIRenderer *r) : renderer(r) {}
  void threadProc(int *, int *, int threadIndex, int threadCount) override {
    renderer->renderThreadProc(threadIndex, threadCount);
  }
  NewGIRenderer *renderer;
};

class CollectLightsCB : public EnumPluginCallback {
public:
  explicit CollectLightsCB(std::vector<LightInterface *> &out) : list(out) {}
  int call(Plugin *p) override {
    if (PluginInterface *l = p ? p->newInterface(EXT_LIGHT) : nullptr) list.push_back(static_cast<LightInterface *>(l));
    return 1;
  }
  std::vector<LightInterface *> &list;
};

} // namespace

int WorkerThread::trace(LumoContext &rc) { return rc.renderer ? rc.renderer->traceRay(rc) : 0; }

// Nulling each slot makes a second call harmless: renderEnd clears the slots and the destructor
// does so again.
void DomeParams::clear() {
  for (DefParamBase *&p : slots) {
    delete p;
    p = nullptr;
  }
}

NewGIRenderer::NewGIRenderer() { lights.reserve(100); }

NewGIRenderer::~NewGIRenderer() = default;

void NewGIRenderer::renderBegin(LumoRenderer *r) {
  initLowDiscrepancyTables();
  // The core offers its engine host only after the settings' sequence
  // hooks have run: a sequence hook that found none asks again here.
  LumoSequenceData *sd = r ? r->getSequenceData() : nullptr;
  if (!pluginManager && sd)
    if (auto *host = static_cast<EngineHostInterface *>(sd->newInterface(EXT_GI_ENGINE_SETTINGS)))
      pluginManager = host->getPluginManager();
}

void NewGIRenderer::renderEnd(LumoRenderer *r) {
  LumoSequenceData *sd = r ? r->getSequenceData() : nullptr;
  // Restored only if a frame switched the pass off; otherwise nothing was saved.
  if (bucketPassOff && sd) sd->params.options.gi_dontRenderImage = savedDontRenderImage;
  bucketPassOff = false;
  if (dome && pluginManager) {
    if (auto *lp = static_cast<LumoPluginInterface *>(dome->newInterface(EXT_LUMO_PLUGIN))) lp->renderEnd(r);
    pluginManager->deletePlugin(dome);
  }
  dome = nullptr;
  // The dome refers to these objects, so they go only after it has been deleted.
  domeParams.clear();
  pluginManager = nullptr;
  lights.clear();
  workers.clear();
}

int64_t NewGIRenderer::samplesPerWorker(int w, int h, int spp) {
  // Each worker takes this many, so four workers at 200 give a pixel about 800 samples. The
  // product is formed in 64 bits because 4000 x 3000 x 200 = 2,400,000,000 already exceeds the int
  // range.
  if (w <= 0 || h <= 0 || spp <= 0) return 0;
  return int64_t(w) * int64_t(h) * int64_t(spp);
}

void NewGIRenderer::setupLTBuffer() {
  // Frees the previous frame's buffer first, so that two never occupy memory together.
  buffer.reset();
  buffer = std::make_unique<LTBuffer>(width, height, fdata ? fdata->fov : 0.0f);
  lights.clear();
  if (pluginManager) {
    CollectLightsCB collect(lights);
    pluginManager->enumPlugins(&collect);
  }
}

void NewGIRenderer::renderFrame(LumoRenderer *r) {
  renderer = r;
  sdata = r ? r->getSequenceData() : nullptr;
  fdata = r ? r->getFrameData() : nullptr;
  if (!sdata || !fdata) return;
  pluginRenderer = dynamic_cast<LumoPluginRenderer *>(r);
  progress = sdata->progress;
  frameBuffer = sdata->imageOutput;
  EngineServices *services = sdata->engineServices;
  colorTransform = services ? services->colorTransform : nullptr;
  samplers = services ? services->pixelSamplers : nullptr;
  threadCount = std::max(1, sdata->threadCount);
  width = std::max(0, fdata->img_width);
  height = std::max(0, fdata->img_height);
  camera.setup(sdata, fdata);

  try {
    setupLTBuffer();
  } catch (const std::exception &) {
    // An image too large for memory: no frame, and the render says why.
    buffer.reset();
    if (progress)
      progress->msgError("Cannot allocate the light-tracing buffer of an image of %d x %d pixels", width, height);
    return;
  }

  auto *provider = static_cast<LightManagerProvider *>(sdata->newInterface(EXT_PHOTON_LIGHT_MANAGER));
  if (!provider || !provider->getLightManager()) {
    std::printf("Warning: Cannot obtain a photon light manager, the rendering will fail!\n");
    std::fflush(stdout);
  }

  createEnvironmentLight(r);
  // Armed with the worker count before the job runs, since each worker reports its end exactly
  // once.
  completion.start(threadCount);

  if (services) {
    if (services->notification) services->notification->notify();
    services->maxTraceDepth = kMaxTraceDepth;
    services->progressive = 1;
    services->ownImageLoop = 1;
    services->bucketOutput = 0;
  }
  sampleCounter.exchange(counterStart);
  // The frame is whole after this loop: the core's bucket pass stays off
  // for the sequence (render end gives the setting back).
  if (!bucketPassOff) savedDontRenderImage = sdata->params.options.gi_dontRenderImage;
  bucketPassOff = true;
  sdata->params.options.gi_dontRenderImage = 1;

  workers.clear();
  for (int i = 0; i < threadCount; ++i) workers.push_back(std::make_unique<WorkerThread>(i, pluginRenderer, sdata));

  ThreadManager *manager = sdata->threadManager;
  ThreadManager *own = manager ? nullptr : newThreadManager();
  threadManager = manager ? manager : own;
  RenderingThreadProc job(this);
  if (threadManager) threadManager->run(threadCount, &job, nullptr, 0);
  if (own) deleteThreadManager(own);
  // Drops the pointer to a manager made just for this frame, which has been deleted by now.
  threadManager = manager;
}

void NewGIRenderer::writePixel(int x, int y, const Color &value) {
  if (!frameBuffer) return;
  Color v = value;
  if (colorTransform) v = colorTransform->transform(v, double(x), double(y));
  frameBuffer->fillRect(v, 0, x, y, x + 1, y + 1);
}

void NewGIRenderer::renderThreadProc(int threadIndex, int) {
  if (threadIndex < 0 || threadIndex >= int(workers.size()) || !buffer) {
    // Even a worker with nothing to do reports its end, or worker 0 would wait for it forever.
    completion.finishOne();
    return;
  }
  WorkerThread &worker = *workers[size_t(threadIndex)];
  LumoContext *eye = worker.newShadeContext();
  LumoContext *light = worker.newShadeContext();

  PathRandom random;
  random.seed(int32_t(uint32_t(threadIndex) + 4u * uint32_t(uint64_t(std::time(nullptr)))));
  auto splats = std::make_unique<SplatBuffer>(buffer.get(), &pixelLock);

  const int64_t pixels = int64_t(width) * int64_t(height);
  // An empty image yields no samples, which also keeps the modulo and the division by width below
  // from dividing by zero. Pixel numbers are ints, hence the upper limit.
  const int64_t total = pixels > 0 && pixels <= INT_MAX ? samplesPerWorker(width, height, samplesPerPixel) : 0;
  if (threadIndex == 0 && progress) {
    progress->SetTotal(progressTotal(total));
    progress->SetProgTitle("Rendering image");
  }

  for (int64_t i = 0; i < total; ++i) {
    // The counter wraps past the top of the int range; the pixel stays in it.
    const int n = int(uint32_t(sampleCounter.fetch_add(1)) + 1u);
    // Counting starts at 1: in a 640 x 480 image from counter 0, n = 641 gives pixel 641, x = 1
    // and y = 1, and pixel 0 is first reached at n = 307200.
    const int p = pixelOfCount(n, int(pixels));
    const int y = p / width, x = p % width;
    pixelLock.enter();
    const int sampleIndex = buffer->eye[size_t(p)].count + 1;
    // Released before tracing, because a full splat batch takes the same lock to flush itself.
    pixelLock.leave();

    const Color c = traceSample(x, y, sampleIndex, threadIndex, *eye, *light, random, *splats);

    pixelLock.enter();
    LTBuffer::Eye &e = buffer->eye[size_t(p)];
    e.sum += c;
    e.count += 1;
    // Every sample of any worker counts as one light path, whichever pixel it belongs to, since
    // pixelColor divides the splatted light by the total number of paths.
    buffer->lightPathCount += 1;
    const Color v = buffer->pixelColor(p);
    pixelLock.leave();
    writePixel(x, y, v);

    // True at i = 0 as well, so the first sample is flushed and shown at once, then 1024, 2048 and
    // so on, and the last.
    if (i % kCheckInterval == 0 || i == total - 1) {
      splats->flush();
      if (threadIndex == 0) {
        if (progress) progress->SetProgress(progressTotal(i));
        if (frameBuffer) frameBuffer->updateRect(0, 0, width, height);
      }
      // Leaves only the loop: the flush and the completion report below still have to happen.
      if (progress && progress->CheckForAbort()) break;
    }
  }
  // Must come before finishOne, so that the final pass finds every worker's splats in the buffer.
  splats->flush();
  completion.finishOne();

  // Worker 0 has reported its own end above, so the count it waits on can reach zero.
  if (threadIndex == 0) {
    while (completion.pendingCount() >= 1) completion.isPending(kWaitStepMs);
    // A splat may land on a pixel long after that pixel was last written, and the path count has
    // grown since, so each pixel is computed again from the finished sums.
    for (int64_t p = 0; p < pixels; ++p) {
      pixelLock.enter();
      const Color v = buffer->pixelColor(p);
      pixelLock.leave();
      writePixel(int(p % width), int(p / width), v);
    }
    if (frameBuffer) frameBuffer->updateRect(0, 0, width, height);
    if (progress) progress->SetProgress(progressTotal(total));
  }
  // The contexts go back to the pool inside the worker's record, which lives on until the next
  // frame or render end clears the list.
  eye->release();
  light->release();
}

} // namespace LumoNewGI
