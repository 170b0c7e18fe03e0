// The real-time engine plug-in, its sequence hook and the library.
#include "plugins/rtengine/RTEngine/rt_engine.h"

#include "lumo/sequence_data.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/rt_window.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

// Exposes the real-time renderer as a render-settings plug-in. The parameters bind to fields of
// the engine and of its renderer member, and setupSequence reads them while pointing the core's
// sequence at the engine's own ray server and light manager. The sequence then holds pointers into
// this object, which must outlive their use.
void RTEngine::params(LumoSDK::Params<RTEngine> p) {
  p.add("separate_window", &RTEngine::separateWindow, true,
        "true to open a separate window for the RTEngine, and false to use the Lumo VFB");
  LumoSDK::Params<RTRenderer> r = p.in(&RTEngine::renderer);
  r.add("trace_depth", &RTRenderer::traceDepth, 5, "Maximum trace depth for gi/reflections/refractions etc.");
  r.add("use_gi", &RTRenderer::useGI, true, "true to render GI and false otherwise.");
  r.add("bundle_size", &RTRenderer::bundleSize, 128, "Number of samples to transfer over the network.")
      .clamp(1, kMaxBundleSize);
  r.add("samples_per_pixel", &RTRenderer::samplesPerPixel, 1, "Number of samples per pixel.");
  r.add("coherent_tracing", &RTRenderer::coherentTracing, false,
        "true to enable coherent tracing of gi/reflections/refractions etc.");
}

PluginInterface *RTEngine::newInterface(uint64_t id) {
  if (id == EXT_RTENGINE) return static_cast<RTEngineInterface *>(this);
  return LumoRenderSettings::newInterface(id);
}

void RTEngine::setDistributedMode(int on) { renderer.data->distributedMode.store(on); }

int RTEngine::setupSequence(LumoSequenceData *sdata) {
  // Runs before separateWindow is read below, and even when there is no sequence to set up.
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return 0;
  sdata->params.options.gi_dontRenderImage = 1;
  // Without a separate window the sequence keeps the engineFlag it came with.
  if (separateWindow) sdata->engineFlag = 0;
  renderer.separateWindow = separateWindow;
  renderer.openWindow = &openRTRunWindow;
  sdata->params.moblur.on = 0;
  sdata->rayServer = static_cast<RayServerInterface *>(&rayserver);
  sdata->globalLightManager = &renderer;
  renderer.engine = this;
  // The marker is reduced to 0 or 1 and doubles as the return value, so a result of 0 means either
  // no slave or no sequence.
  renderer.isSlave = sdata->slaveMarker ? 1 : 0;
  return renderer.isSlave;
}

} // namespace LUtils

namespace {
struct RTEngineDesc : LumoSDK::TypeDesc<LUtils::RTEngine> {
  RTEngineDesc() : TypeDesc("RTEngine", 2007032001, {LUtils::EXT_RENDER_SETTINGS, LUtils::EXT_LUMO_PLUGIN}) {}
};
} // namespace

// The library shares its descriptor name with the settings library.
LUMO_PLUGIN_LIBRARY("Settings", "Settings for Lumo", RTEngineDesc);
