// The renderer's life cycle: plug-in order, set-up hooks, begin and end of
// sequences and frames, with every plug-in call guarded so that a failing
// plug-in ends the render with a message instead of the process.
#include "core/include/lumo/plugin_renderer.h"

#include <algorithm>
#include <set>

#include "core/include/lumo/lumo_plugin.h"
#include "core/include/lumo/render_interfaces.h"
#include "core/src/raytrace/core_ray_server.h"
#include "core/include/lumo/shading/dmc_sampler.h"
#include "core/include/lumo/shading/shadeable.h"
#include "core/src/render/thread_record.h"
#include "core/src/shading/shading_core.h"
#include "core/src/transport/bucket_queue.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/plugin_parameter.h"
#include "utils/pluginmanager/plugin_manager.h"
#include "utils/threads/processors.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

LumoPluginRenderer::LumoPluginRenderer() = default;

LumoPluginRenderer::~LumoPluginRenderer() {
  if (ownsThreadManager) deleteThreadManager(threadManager);
  if (ownLightManager) deleteDefaultGlobalLightManager(ownLightManager);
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

void LumoPluginRenderer::prepareThreads(int count) {
  threads.clear();
  for (int i = 0; i < count; ++i) {
    threads.push_back(std::make_unique<ThreadRecord>());
    threads.back()->threadIndex = i;
    threads.back()->context.init(threads.back().get(), this, sequenceData);
  }
}

void LumoPluginRenderer::fail(const char *where, const char *what) {
  failed.store(1);
  aborted.store(1);
  if (progress) progress->msgError("%s: %s", where, what ? what : "unknown failure");
}

namespace {

// Referenced plug-ins (parameters of the plug-in and texture kinds) come
// before the plug-ins that use them, each once.
class OrderWalk : public EnumPluginCallback, public EnumParamsCallback {
public:
  int call(Plugin *plugin) override {
    visit(plugin);
    return 1;
  }
  int call(LumoPluginParameter *param) override {
    const int count = param->getCount(0.0);
    for (int i = 0; i < (count < 0 ? 1 : count); ++i) {
      const int type = param->getType(i, 0.0);
      if (type < 10 || type > 17) continue;
      PluginBase *obj = param->getObject(i, 0.0);
      if (obj && all.count(obj)) visit(static_cast<Plugin *>(obj));
    }
    return 1;
  }
  void visit(Plugin *p) {
    if (!p || seen.count(p)) return;
    seen.insert(p);
    if (auto *lp = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)))
      if (LumoParameterList *list = lp->getParameterList()) list->enumParams(this);
    order.push_back(p);
  }
  std::set<PluginBase *> all, seen;
  std::vector<Plugin *> order;
};

class Collect : public EnumPluginCallback {
public:
  int call(Plugin *plugin) override {
    all.push_back(plugin);
    return 1;
  }
  std::vector<Plugin *> all;
};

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

static RenderSettingsInterface *settingsOf(Plugin *p) {
  return static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS));
}

static RenderViewExtension *viewOf(Plugin *p) {
  return static_cast<RenderViewExtension *>(p->newInterface(EXT_RENDER_VIEW));
}

static LumoPluginInterface *lumoOf(Plugin *p) {
  return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
}

int LumoPluginRenderer::beginSequence(LumoSequenceData *sdata) {
  sequenceData = sdata;
  progress = sdata ? sdata->progress : nullptr;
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
  stopTasks();
  if (clientLink) distributedLink->sequenceEnd(this);
  distributedLink = clientLink ? nullptr : distributedLink;
  clientLink = false;
  // A client's slaves load the scene while this side prepares its own.
  if (sdata && sdata->distributedRenderer && !sdata->slaveMarker) {
    distributedLink = transport::beginClientSequence(this);
    clientLink = distributedLink != nullptr;
  }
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
      },
      "setupSequenceData");
  installShadingDefaults();
  renderBegin();
  startTasks();
  return aborted.load() ? 0 : 1;
}

// The camera sampler a plug-in installed; its hooks follow the camera's.
static LumoCameraSampler *cameraSamplerOf(LumoSequenceData *sd) {
  return sd ? static_cast<LumoCameraSampler *>(sd->cameraSampler) : nullptr;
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

int LumoPluginRenderer::beginFrame(LumoFrameData *fdata) {
  frameData = fdata;
  currentFrame = fdata ? fdata->currentFrame : 0;
  if (ownSampler) ownSampler->frame = currentFrame;
  eachPlugin(
      [](LumoPluginRenderer *r, Plugin *p) {
        if (RenderSettingsInterface *s = settingsOf(p)) s->setupFrameData(r->frameData);
        if (RenderViewExtension *v = viewOf(p)) v->setupFrameData(r->frameData);
      },
      "setupFrameData");
  frameBegin();
  compileGeometry();
  return aborted.load() ? 0 : 1;
}

int LumoPluginRenderer::endFrame() {
  // A failed frame still gives every plug-in its end.
  const int was = aborted.exchange(0);
  frameEnd();
  clearGeometry();
  aborted.store(was | aborted.load());
  return 1;
}

int LumoPluginRenderer::endSequence() {
  stopTasks();
  const int was = aborted.exchange(0);
  renderEnd();
  releaseIrradianceMaps();
  aborted.store(was | aborted.load());
  removeShadingDefaults();
  if (clientLink) {
    distributedLink->sequenceEnd(this);
    distributedLink = nullptr;
    clientLink = false;
  }
  threads.clear();
  ordered.clear();
  // A user's abort still ends the sequence in order; a failure does not.
  return failed.load() ? 0 : 1;
}

void LumoPluginRenderer::resetResult(LumoContext &rc) { rc.shadeResult.reset(1); }

void LumoPluginRenderer::shadeEnvironment(LumoContext &rc) {
  rc.shadeResult.transparency = Color(1.0f);
  rc.shadeResult.color2 = Color(0.0f);
  rc.shadeResult.color3 = Color(1.0f);
  rc.shadeResult.color = frameData ? frameData->background : Color(0.0f);
  if (rc.channelWriter && !(rc.rayFlags & LumoContext::flagGI)) rc.channelWriter->writeColor(124, rc.shadeResult.color);
}

// The depth of a hit: its distance along the ray, negative in front.
void LumoPluginRenderer::setDefaultRenderChannels(LumoContext &rc) {
  if (rc.channelWriter && rc.hitType != 0)
    rc.channelWriter->writeFloat(117, -float(rc.hitDistance) * rc.rawDirection.length());
}
void LumoPluginRenderer::shadeRayResult(LumoContext &rc) { rc.rayResult = rc.shadeResult; }
int LumoPluginRenderer::traceRay(LumoContext &rc) { return LumoCore::traceRay(rc); }
void LumoPluginRenderer::setDefaultAtmosphericChannels(LumoContext &) {}

double LumoPluginRenderer::getTimeInFrames(double t) {
  if (!frameData) return t;
  const double len = frameData->frameEnd - frameData->frameStart;
  return len != 0.0 ? (t - frameData->frameStart) / len : 0.0;
}

void LumoIntersectionShader::shade(LumoContext &rc) { shadeHit(rc); }

int LumoCore::traceRay(LumoContext &rc) {
  LumoPluginRenderer *r = rc.renderer;
  if (!r) return 0;
  // Shadow rays pass transparent surfaces and only collect what gets through.
  if (rc.rayFlags & LumoContext::flagShadow) return shading::traceShadowRay(rc);
  rc.nextStamp();
  if (r->findIntersection(rc)) {
    LumoSequenceData *sd = r->getSequenceData();
    if (sd && sd->intersectionShader)
      sd->intersectionShader->shade(rc);
    else
      shadeHit(rc);
    r->setDefaultRenderChannels(rc);
    r->shadeRayResult(rc);
    shading::applyMedium(rc);
    return 1;
  }
  r->shadeEnvironment(rc);
  r->shadeRayResult(rc);
  shading::applyMedium(rc);
  return 0;
}

} // namespace LUtils
