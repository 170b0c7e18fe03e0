// The renderer's life cycle, top to bottom: the sequence, the frame, the
// frame's geometry and the image. Every plug-in call is guarded so that a
// failing plug-in ends the render with a message instead of the process; the
// parts with an owner of their own (shading defaults, irradiance maps, the
// distributed job, the image loop) are called from here.
#include "lumo/plugin_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/src/irradiance/irradiance_prepass.h"
#include "core/src/raytrace/core_ray_server.h"
#include "core/src/render/image_loop.h"
#include "core/src/render/image_size.h"
#include "core/src/render/render_distribution.h"
#include "core/src/render/sample_channels.h"
#include "core/src/render/thread_record.h"
#include "core/src/shading/shading_defaults.h"
#include "lumo/command_queue.h"
#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/lumo_plugin.h"
#include "lumo/lumo_scene.h"
#include "lumo/region_done_callback.h"
#include "lumo/regs_gen.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/warning_target.h"
#include "utils/memory/allocation_failure.h"
#include "utils/memory/large_blocks.h"
#include "utils/memory/memory_ceiling.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/plugin_parameter.h"
#include "utils/pluginmanager/plugin_manager.h"
#include "utils/threads/processors.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

LumoPluginRenderer::LumoPluginRenderer()
    : shadingDefaults(std::make_unique<ShadingDefaults>()), irradianceMaps(std::make_unique<IrradianceMapRegistry>()),
      distribution(newRenderDistribution(this)) {}

LumoPluginRenderer::~LumoPluginRenderer() {
  if (ownsThreadManager) deleteThreadManager(threadManager);
}

void LumoPluginRenderer::init(PluginManager *manager) { pluginManager = manager; }

LumoContext *LumoPluginRenderer::threadContext(int index) {
  LumoThreadData *td = getThreadData(index);
  return td ? td->getContext() : nullptr;
}

LumoThreadData *LumoPluginRenderer::getThreadData(int i) {
  if (i < 0 || i >= int(threads.size())) return nullptr;
  return threads[size_t(i)].get();
}

LumoThreadContextSource *LumoPluginRenderer::getThreadContextSource(int thread) {
  if (thread < 0 || thread >= int(threads.size())) return nullptr;
  return threads[size_t(thread)].get();
}

void LumoPluginRenderer::prepareThreads(int count) {
  threads.clear();
  armedRays.assign(size_t(std::max(count, 0)), ArmedRay());
  for (int i = 0; i < count; ++i) {
    threads.push_back(std::make_unique<RenderThreadRecord>());
    threads.back()->threadIndex = i;
    threads.back()->context.init(threads.back().get(), this, sequenceData);
  }
}

bool LumoPluginRenderer::abortRequested() {
  // The user's abort is seen within this time of sampling, however long.
  constexpr std::chrono::steady_clock::duration kPollInterval = std::chrono::milliseconds(20);
  if (aborted.load(std::memory_order_relaxed)) return true;
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  int64_t due = nextAbortPoll.load(std::memory_order_relaxed);
  if (progress && now >= due && nextAbortPoll.compare_exchange_strong(due, now + kPollInterval.count())) {
    std::unique_lock<std::mutex> lock(abortPollLock, std::try_to_lock);
    if (lock.owns_lock() && progress->CheckForAbort()) aborted.store(1);
  }
  return aborted.load() != 0;
}

void LumoPluginRenderer::fail(const char *where, const char *what) {
  failed.store(1);
  aborted.store(1);
  if (progress) progress->msgError("%s: %s", where, what ? what : "unknown failure");
}

namespace {

// Referenced plug-ins (parameters of the plug-in and texture kinds) come
// before the plug-ins that use them, each once. A plug-in whose references
// lead back to it (a texture that is its own input, two materials that
// blend each other) would be evaluated without end: the walk keeps the
// first such cycle. References to scene nodes do not count, since a node is
// a member of the scene and not evaluated through the link (a dirt texture
// names the nodes whose material holds it).
class OrderWalk : public EnumPluginCallback, public EnumParamsCallback {
public:
  int call(Plugin *plugin) override {
    visit(plugin);
    return 1;
  }
  int call(LumoPluginParameter *param) override {
    const int count = param->getCount(0.0);
    if (valuesOnly(param, count)) return 1;
    for (int i = 0; i < (count < 0 ? 1 : count); ++i) {
      const int type = param->getType(i, 0.0);
      if (type < 10 || type > 17) continue;
      PluginBase *obj = param->getObject(i, 0.0);
      if (obj && all.count(obj)) visit(static_cast<Plugin *>(obj));
    }
    return 1;
  }
  // A list that hands out all its elements as one array of numbers,
  // vectors or colours refers to no plug-in: a mesh's million vertices and
  // faces are not asked for their types one by one.
  static bool valuesOnly(LumoPluginParameter *param, int count) {
    if (count <= 0) return false;
    return param->getIntList(0.0).count == count || param->getFloatList(0.0).count == count ||
           param->getVectorList(0.0).count == count || param->getColorList(0.0).count == count;
  }
  void visit(Plugin *p) {
    if (!p) return;
    if (seen.count(p)) {
      const auto back = std::find(path.begin(), path.end(), p);
      if (back != path.end() && cycle.empty() && std::find(back, path.end(), nullptr) == path.end())
        cycle.assign(back, path.end());
      return;
    }
    seen.insert(p);
    path.push_back(p->newInterface(EXT_GEOM_GEN) ? nullptr : p);
    if (auto *lp = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)))
      if (LumoParameterList *list = lp->getParameterList()) list->enumParams(this);
    path.pop_back();
    order.push_back(p);
  }
  std::set<PluginBase *> all, seen;
  std::vector<Plugin *> order;
  // The plug-ins being walked (null for a node), and the first cycle found.
  std::vector<Plugin *> path, cycle;
};

// "A (instance 3) -> B (instance 5) -> A (instance 3)".
std::string cycleText(const std::vector<Plugin *> &cycle) {
  std::string text;
  for (size_t i = 0; i <= cycle.size(); ++i) {
    Plugin *p = cycle[i % cycle.size()];
    const char *type = p->getTypeName();
    text += (i ? " -> " : "") + std::string(type ? type : "plug-in") + " (instance " +
            std::to_string(p->getInstanceId()) + ")";
  }
  return text;
}

class Collect : public EnumPluginCallback {
public:
  int call(Plugin *plugin) override {
    all.push_back(plugin);
    return 1;
  }
  std::vector<Plugin *> all;
};

RenderSettingsInterface *settingsOf(Plugin *p) {
  return static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS));
}

RenderViewExtension *viewOf(Plugin *p) { return static_cast<RenderViewExtension *>(p->newInterface(EXT_RENDER_VIEW)); }

RenderChannelInterface *channelOf(Plugin *p) {
  return static_cast<RenderChannelInterface *>(p->newInterface(EXT_RENDER_CHANNEL));
}

LumoPluginInterface *lumoOf(Plugin *p) { return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)); }

GeomGenInterface *geomGenOf(Plugin *p) { return static_cast<GeomGenInterface *>(p->newInterface(EXT_GEOM_GEN)); }

// The camera sampler a plug-in installed; its hooks follow the camera's.
LumoCameraSampler *cameraSamplerOf(LumoSequenceData *sd) {
  return sd ? static_cast<LumoCameraSampler *>(sd->cameraSampler) : nullptr;
}

} // namespace

void LumoPluginRenderer::orderPlugins() {
  ordered.clear();
  if (!pluginManager) return;
  Collect collect;
  pluginManager->enumPlugins(&collect);
  OrderWalk walk;
  walk.all.insert(collect.all.begin(), collect.all.end());
  for (Plugin *p : collect.all) walk.visit(p);
  ordered = walk.order;
  if (!walk.cycle.empty()) {
    const std::string text = "the references lead back where they start, without end: " + cycleText(walk.cycle);
    fail("scene", text.c_str());
  }
}

void LumoPluginRenderer::eachPlugin(void (*op)(LumoPluginRenderer *, Plugin *), const char *what) {
  for (Plugin *p : ordered) {
    if (aborted.load()) return;
    try {
      op(this, p);
    } catch (const char *text) {
      fail(what, text);
    } catch (const std::exception &e) {
      fail(what, e.what());
    } catch (...) {
      fail(what, nullptr);
    }
  }
}

// --- The sequence.

int LumoPluginRenderer::beginSequence(LumoSequenceData *sdata) {
  keepFreedHeapMemory();
  sequenceData = sdata;
  progress = sdata ? sdata->progress : nullptr;
  // Warnings of the plug-ins' steps (values refused as they enter) go to the
  // render's progress callback, here and in every step below.
  WarningTarget warnings(progress);
  aborted.store(0);
  failed.store(0);
  if (sdata && sdata->threadManager) {
    if (ownsThreadManager) deleteThreadManager(threadManager);
    threadManager = sdata->threadManager;
    ownsThreadManager = false;
  } else if (!threadManager) {
    threadManager = newThreadManager();
    ownsThreadManager = true;
  }
  distribution->stopTasks(wasAborted() || hasFailed());
  distribution->beginSequence(sdata);
  if (sdata) {
    moblurOn = sdata->params.moblur.on;
    // Fixed for the whole sequence: per-thread stores are sized by it.
    if (sdata->threadCount <= 0) sdata->threadCount = std::max(1, getNumProcessors());
  }
  orderPlugins();
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (RenderSettingsInterface *s = settingsOf(p)) s->setupSequenceData(r->sequenceData);
        if (RenderViewExtension *v = viewOf(p)) v->setupSequenceData(r->sequenceData);
        if (RenderChannelInterface *c = channelOf(p)) c->registerChannel(r->sequenceData);
      },
      "setupSequenceData");
  shadingDefaults->install(this, sequenceData);
  renderBegin();
  distribution->startTasks();
  return aborted.load() ? 0 : 1;
}

void LumoPluginRenderer::renderBegin() {
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (LumoPluginInterface *l = lumoOf(p)) l->renderBegin(r);
      },
      "renderBegin");
  if (sequenceData && sequenceData->camera) sequenceData->camera->renderBegin(this);
  if (LumoCameraSampler *s = cameraSamplerOf(sequenceData)) s->renderBegin(this);
  if (sequenceData && sequenceData->globalLightManager) sequenceData->globalLightManager->renderBegin(this);
}

void LumoPluginRenderer::renderEnd() {
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (LumoPluginInterface *l = lumoOf(p)) l->renderEnd(r);
      },
      "renderEnd");
  if (sequenceData && sequenceData->camera) sequenceData->camera->renderEnd(this);
  if (LumoCameraSampler *s = cameraSamplerOf(sequenceData)) s->renderEnd(this);
  if (sequenceData && sequenceData->globalLightManager) sequenceData->globalLightManager->renderEnd(this);
}

int LumoPluginRenderer::endSequence() {
  WarningTarget warnings(progress);
  distribution->stopTasks(wasAborted() || hasFailed());
  const int was = aborted.exchange(0);
  renderEnd();
  irradianceMaps->release();
  aborted.store(was | aborted.load());
  shadingDefaults->remove(this, sequenceData);
  distribution->endSequence();
  threads.clear();
  armedRays.clear();
  ordered.clear();
  // A user's abort still ends the sequence in order; a failure does not.
  return failed.load() ? 0 : 1;
}

// --- The frame.

int LumoPluginRenderer::beginFrame(LumoFrameData *fdata) {
  WarningTarget warnings(progress);
  frameData = fdata;
  currentFrame = fdata ? fdata->currentFrame : 0;
  shadingDefaults->setFrame(currentFrame);
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (RenderSettingsInterface *s = settingsOf(p)) s->setupFrameData(r->frameData);
        if (RenderViewExtension *v = viewOf(p)) v->setupFrameData(r->frameData);
      },
      "setupFrameData");
  frameBegin();
  compileGeometry();
  // An engine that renders in the light manager's image hook may end and
  // begin the sequence there (a full scene reload); its render threads shade
  // on with the records of the frame begun again.
  if (threads.empty() && sequenceData) prepareThreads(std::max(1, sequenceData->threadCount));
  return aborted.load() ? 0 : 1;
}

void LumoPluginRenderer::frameBegin() {
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (LumoPluginInterface *l = lumoOf(p)) l->frameBegin(r);
      },
      "frameBegin");
  if (sequenceData && sequenceData->camera) sequenceData->camera->frameBegin(this);
  if (LumoCameraSampler *s = cameraSamplerOf(sequenceData)) s->frameBegin(this);
  if (sequenceData && sequenceData->globalLightManager) sequenceData->globalLightManager->frameBegin(this);
}

void LumoPluginRenderer::frameEnd() {
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (LumoPluginInterface *l = lumoOf(p)) l->frameEnd(r);
      },
      "frameEnd");
  if (sequenceData && sequenceData->camera) sequenceData->camera->frameEnd(this);
  if (LumoCameraSampler *s = cameraSamplerOf(sequenceData)) s->frameEnd(this);
  if (sequenceData && sequenceData->globalLightManager) sequenceData->globalLightManager->frameEnd(this);
}

int LumoPluginRenderer::endFrame() {
  WarningTarget warnings(progress);
  // A failed frame still gives every plug-in its end.
  const int was = aborted.exchange(0);
  frameEnd();
  clearGeometry();
  aborted.store(was | aborted.load());
  return 1;
}

// --- The frame's geometry.

RayServerInterface *LumoPluginRenderer::getRayServer() {
  if (sequenceData && sequenceData->rayServer) return static_cast<RayServerInterface *>(sequenceData->rayServer);
  if (!coreRayServer) coreRayServer = std::make_unique<CoreRayServer>();
  return coreRayServer.get();
}

bool LumoPluginRenderer::tracesCoreRayServerSlowly() { return getRayServer() == getCoreRayServer(); }

void LumoPluginRenderer::compileGeometry() {
  if (progress) progress->SetProgTitle("Building geometry");
  RayServerInterface *server = getRayServer();
  if (coreRayServer && sequenceData) coreRayServer->setRaycasterParams(sequenceData->params.raycaster);
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (GeomGenInterface *g = geomGenOf(p)) g->compileGeometry(r);
      },
      "compileGeometry");
  if (aborted.load() || !server) return;
  const int count = sequenceData && sequenceData->threadCount > 0 ? sequenceData->threadCount : 1;
  try {
    server->build(count, 0, progress, threadManager);
  } catch (const std::exception &e) {
    fail("build", e.what());
  } catch (...) {
    fail("build", nullptr);
  }
}

void LumoPluginRenderer::clearGeometry() {
  RayServerInterface *server = getRayServer();
  // Expanded primitives call into their owners when they collapse, so they go
  // before the owners release anything.
  if (server == coreRayServer.get()) coreRayServer->collapseAll();
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (GeomGenInterface *g = geomGenOf(p)) g->clearGeometry(r);
      },
      "clearGeometry");
  if (server) server->freeTree();
}

// --- The image.

namespace {

// The buckets of the image's render region in the sequence's order: the
// sequence's generator when it sets up, else rows of buckets top to bottom.
// False when the list cannot be had.
bool bucketOrder(LumoSequenceData &sd, LumoFrameData &fd, const ImageSize &size, BucketOrder &order) {
  int rx0 = 0, ry0 = 0, rx1 = size.width, ry1 = size.height;
  if (fd.r_width > 0 && fd.r_height > 0) {
    rx0 = std::max(0, fd.r_left);
    ry0 = std::max(0, fd.r_top);
    rx1 = std::min(size.width, fd.r_left + fd.r_width);
    ry1 = std::min(size.height, fd.r_top + fd.r_height);
  }
  const int bw = std::max(1, sd.params.regions.xc), bh = std::max(1, sd.params.regions.yc);
  if (RegsGen *g = sd.regionsGenerator) {
    g->pointProvider = sd.pointProvider;
    if (g->init(rx0, ry0, rx1 - rx0, ry1 - ry0, bw, bh, sd.params.regions.xymeans) == 0) {
      g->generateOrder();
      g->reset(sd.params.regions.reverse);
      order.generator = g;
      order.count = g->count;
      return true;
    }
  }
  // The list of a huge image with small buckets may not fit: false then.
  const double listBytes = std::ceil(double(rx1 - rx0) / bw) * std::ceil(double(ry1 - ry0) / bh) * sizeof(BucketRect);
  const uint64_t ceiling = memoryCeiling();
  if (ceiling && listBytes >= double(ceiling)) return false;
  return withinMemory([&] {
    for (int y = ry0; y < ry1; y += bh)
      for (int x = rx0; x < rx1; x += bw) order.rects.push_back({x, y, std::min(x + bw, rx1), std::min(y + bh, ry1)});
    order.count = int(std::min<size_t>(order.rects.size(), INT32_MAX));
  });
}

} // namespace

bool LumoPluginRenderer::stopRequested() const { return progress && progress->GetAbort(); }

int LumoPluginRenderer::renderImage(LumoImageData *idata) {
  WarningTarget warnings(progress);
  imageData = idata;
  doneBuckets.store(0);
  if (aborted.load() || !sequenceData || !frameData) return 0;
  LumoSequenceData *sd = sequenceData;
  LumoFrameData *fd = frameData;
  // The settings plug-ins have set up the sequence by now.
  moblurOn = sd->params.moblur.on ? 1 : 0;
  pinholeFov = fd->fov;
  pinholeHalfTan = pinholeTangent(fd->fov);
  worldToCam = fd->camToWorld.inverse();
  const ImageSize size = resolveImageSize(*sd, *fd);

  ImageLoop loop(*this, *sd, *fd, moblurOn != 0, progress, aborted, doneBuckets);
  // The output takes the image first: one that cannot hold it fails the
  // render before anything else of the image is allocated.
  if (sd->imageOutput) sd->imageOutput->imageBegin(this);
  if (aborted.load()) {
    if (sd->imageOutput) sd->imageOutput->imageEnd(this);
    return 0;
  }
  // On a slave the client hands out the buckets; elsewhere one queue, which
  // a client shares with its slaves.
  int total = 0;
  BucketSource *buckets = distribution->slaveBuckets();
  if (!buckets) {
    BucketOrder order;
    if (!bucketOrder(*sd, *fd, size, order)) {
      char text[128];
      std::snprintf(text, sizeof text, "not enough memory for the buckets of an image of %d x %d pixels", size.width,
                    size.height);
      fail("image", text);
      if (sd->imageOutput) sd->imageOutput->imageEnd(this);
      return 0;
    }
    total = order.count;
    buckets = distribution->imageQueue(
        std::move(order), [&loop] { return loop.abortedNow(); },
        // Buckets finished by slaves count as well.
        [&loop](int host) {
          if (host > 0) loop.bucketDone();
        });
  }
  loop.setSource(buckets);

  // The per-thread records exist before the light manager's image hook: an
  // engine that renders the image there shades with them.
  const int count = std::max(1, sd->threadCount);
  prepareThreads(count);
  // A light manager that renders the image in its image hook (the core's
  // own loop is off) renders it with the slaves: they begin the image too,
  // and its end waits for them. A user abort during that hook aborts the
  // image, which gives the slaves up at once.
  const bool managerRenders = sd->globalLightManager && sd->params.options.gi_dontRenderImage;
  if (managerRenders && progress) {
    auto *record = static_cast<SequenceDataOutputChannels *>(sd->newInterface(EXT_SDATA_OUTPUT_CHANNELS));
    const std::string left =
        sample_channels::channelsBesidesTheImage(record, sd->outputChannels.data(), int(sd->outputChannels.size()));
    if (!left.empty())
      progress->msgWarning("The engine that renders this image writes only its colour and alpha: the render "
                           "channels %s stay black",
                           left.c_str());
  }
  if (managerRenders && !aborted.load()) distribution->shareImage(currentFrame);
  // Such a manager's run is the image's stage: it begins with the hook.
  if (managerRenders && progress) progress->SetProgTitle("Rendering image");
  if (sd->globalLightManager) sd->globalLightManager->imageBegin(this);
  if (managerRenders) {
    if (const char *why = sd->globalLightManager->imageFailure(this)) fail("image", why);
    else if (progress && progress->GetAbort() && !sd->globalLightManager->imageStandsWhenStopped(this))
      aborted.store(1);
  }
  if (threadManager) irradianceMaps->runPrepass(*this, *sd, *fd, *threadManager, progress, count, moblurOn, aborted);
  if (progress) {
    progress->SetProgTitle("Rendering image");
    progress->SetTotal(total);
    progress->SetProgress(0);
  }
  const bool renders = !aborted.load() && !sd->params.options.gi_dontRenderImage && threadManager;
  if (renders) {
    distribution->shareImage(currentFrame);
    threadManager->run(count, &loop, nullptr, 0);
  }
  distribution->endImage();
  if (sd->imageOutput) sd->imageOutput->imageEnd(this);
  if (sd->globalLightManager) sd->globalLightManager->imageEnd(this);
  return aborted.load() ? 0 : 1;
}

// --- What the renderer offers plug-ins: irradiance maps, distributed tasks
// and render data, the scene and the command queue, the camera path.

int LumoPluginRenderer::registerIrradianceMap(IrradianceMapOwner *owner) { return irradianceMaps->add(owner); }

IrradianceMap *LumoPluginRenderer::getIrradianceMap(int handle) { return irradianceMaps->map(handle); }

int LumoPluginRenderer::getPrepassRate() { return irradianceMaps->prepassRate(); }

int LumoPluginRenderer::registerDistributedTask(DRTask *task) { return distribution->registerTask(task); }

DRTask *LumoPluginRenderer::distributedTask(int id) { return distribution->task(id); }

int LumoPluginRenderer::getRenderData(const unsigned char *requester, int taskId, int dataIndex, int reserved,
                                      int frame, void **buffer, int *size) {
  return distribution->getRenderData(requester, taskId, dataIndex, reserved, frame, buffer, size);
}

int LumoPluginRenderer::setRenderData(int taskId, int count, int restart, int epoch, const void *items, int bytes) {
  return distribution->setRenderData(taskId, count, restart, epoch, items, bytes);
}

void LumoPluginRenderer::hostFailed(int host) { distribution->hostFailed(host); }

std::string LumoPluginRenderer::getHostIP(int host) { return distribution->hostIP(host); }

std::string LumoPluginRenderer::getHostName(int host) { return distribution->hostName(host); }

void LumoPluginRenderer::setDistributedLink(DistributedLink *link) { distribution->setLink(link); }

DistributedLink *LumoPluginRenderer::getDistributedLink() const { return distribution->link(); }

namespace {
class RendererSceneAccess : public LumoRendererSceneAccess {
public:
  RendererSceneAccess(PluginBase *owner, LumoScene *scene) : LumoRendererSceneAccess(scene), owner_(owner) {}
  PluginBase *getPlugin() override { return owner_; }

private:
  PluginBase *owner_;
};
} // namespace

struct LumoPluginRenderer::Interfaces {
  Interfaces(LumoPluginRenderer *r, PluginManager *m)
      : manager(m), scene(m, nullptr), queue(r, scene.getCommandQueue()), access(r, &scene) {}
  PluginManager *manager;
  LumoScene scene;
  CommandQueueAccess queue;
  RendererSceneAccess access;
};

LumoScene *LumoPluginRenderer::getScene() {
  PluginManager *m = getPluginManager();
  if (!m) return nullptr;
  std::lock_guard<std::mutex> lock(interfacesMutex);
  // Made once for the manager; pointers handed out stay valid while the
  // renderer lives.
  if (!interfaces) interfaces = std::make_shared<Interfaces>(this, m);
  return &interfaces->scene;
}

PluginInterface *LumoPluginRenderer::newInterface(uint64_t id) {
  if (id == EXT_COMMAND_QUEUE || id == EXT_LUMORENDERER_SCENEACCESS) {
    if (!getScene()) return nullptr;
    if (id == EXT_COMMAND_QUEUE) return &interfaces->queue;
    return &interfaces->access;
  }
  return LumoRenderer::newInterface(id);
}

void LumoPluginRenderer::setCameraRaySampler(LumoCamera *camera, int mode, LumoCamera *) {
  LumoSequenceData *sd = getSequenceData();
  if (!sd || (mode != 0 && mode != 2)) return;
  // The image loop asks the installed camera for every ray, so a new object
  // or a new type takes effect with the next ray: installing it is all.
  sd->camera = camera;
}

} // namespace LUtils
