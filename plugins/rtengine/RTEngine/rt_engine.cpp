// The real-time engine plug-in, its sequence hook and the library.
#include "plugins/rtengine/RTEngine/rt_engine.h"

#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

namespace {

struct RTEngineParams : LumoParameterListDesc {
  RTEngineParams() {
    addParamBool("separate_window", 1, -1,
                 "true to open a separate window for the RTEngine, and false to use the Lumo VFB");
    addParamInt("trace_depth", 5, -1, "Maximum trace depth for gi/reflections/refractions etc.");
    addParamBool("use_gi", 1, -1, "true to render GI and false otherwise.");
    addParamInt("bundle_size", 128, -1, "Number of samples to transfer over the network.");
    addParamInt("samples_per_pixel", 1, -1, "Number of samples per pixel.");
    addParamBool("coherent_tracing", 0, -1, "true to enable coherent tracing of gi/reflections/refractions etc.");
  }
};

} // namespace

RTEngine::RTEngine(LumoPluginDesc *desc) : LumoRenderSettings(desc) {
  if (!paramList) return;
  paramList->setParamCache("separate_window", &separateWindow);
  paramList->setParamCache("trace_depth", &renderer.traceDepth);
  paramList->setParamCache("use_gi", &renderer.useGI);
  paramList->setParamCache("bundle_size", &renderer.bundleSize);
  paramList->setParamCache("samples_per_pixel", &renderer.samplesPerPixel);
  paramList->setParamCache("coherent_tracing", &renderer.coherentTracing);
}

PluginInterface *RTEngine::newInterface(uint64_t id) {
  if (id == EXT_RTENGINE) return static_cast<RTEngineInterface *>(this);
  return LumoRenderSettings::newInterface(id);
}

void RTEngine::setDistributedMode(int on) { renderer.data->distributedMode.store(on); }

int RTEngine::setupSequence(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return 0;
  sdata->params.options.gi_dontRenderImage = 1;
  if (separateWindow) sdata->engineFlag = 0;
  renderer.separateWindow = separateWindow;
  sdata->params.moblur.on = 0;
  sdata->rayServer = static_cast<RayServerInterface *>(&rayserver);
  sdata->globalLightManager = &renderer;
  renderer.engine = this;
  renderer.isSlave = sdata->slaveMarker ? 1 : 0;
  return renderer.isSlave;
}

} // namespace LUtils

namespace {
struct RTEngineDesc : LumoSDK::TypeDesc<LUtils::RTEngine, LUtils::RTEngineParams> {
  RTEngineDesc() : TypeDesc("RTEngine", 2007032001, {LUtils::EXT_RENDER_SETTINGS, LUtils::EXT_LUMO_PLUGIN}) {}
};
} // namespace

// The library shares its descriptor name with the settings library.
LUMO_PLUGIN_LIBRARY("Settings", "Settings for Lumo", RTEngineDesc);
