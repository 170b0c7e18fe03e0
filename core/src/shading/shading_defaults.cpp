// What the core installs for shading in a sequence whose settings gave
// none: its deterministic sampler and its global light manager.
#include <atomic>

#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/render_interfaces.h"
#include "core/include/lumo/shading/dmc_sampler.h"
#include "core/src/shading/engine_services_core.h"

namespace LUtils {

void LumoPluginRenderer::installShadingDefaults() {
  LumoSequenceData *sd = sequenceData;
  if (!sd) return;
  // Every render gets a stamp of its own, never 0: materials answer it
  // through queryInt(materialQueryStamp).
  static std::atomic<int> stamps{0};
  int stamp = stamps.fetch_add(1) + 1;
  if (stamp == 0) stamp = stamps.fetch_add(1) + 1;
  sd->renderStamp = stamp;
  if (!sd->dmcSampler || sd->dmcSampler == ownSampler.get()) {
    if (!ownSampler) ownSampler = std::make_unique<DMCSampler>();
    const LumoParams::DmcSampler &p = sd->params.dmc_sampler;
    ownSampler->timeDependent = p.time_dependent;
    ownSampler->adaptiveAmount = p.adaptive_amount;
    ownSampler->adaptiveThreshold = p.adaptive_threshold;
    ownSampler->adaptiveMinSamples = p.adaptive_min_samples;
    ownSampler->subdivsMult = p.subdivs_mult;
    sd->dmcSampler = ownSampler.get();
  }
  // The core's manager exists either way: engines that install their own
  // reach it through the light-manager provider.
  if (!ownLightManager) ownLightManager = newDefaultGlobalLightManager();
  if (!sd->globalLightManager) sd->globalLightManager = ownLightManager;
  shading::installEngineServices(this, sd, ownLightManager);
}

void LumoPluginRenderer::removeShadingDefaults() {
  LumoSequenceData *sd = sequenceData;
  shading::removeEngineServices(this, sd);
  if (!sd) return;
  if (sd->dmcSampler && sd->dmcSampler == ownSampler.get()) sd->dmcSampler = nullptr;
  if (sd->globalLightManager && sd->globalLightManager == ownLightManager) sd->globalLightManager = nullptr;
}

} // namespace LUtils
