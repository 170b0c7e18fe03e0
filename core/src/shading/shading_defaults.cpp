// What the core installs for shading in a sequence whose settings gave
// none: its deterministic sampler and its global light manager.
#include "core/src/shading/shading_defaults.h"

#include <atomic>

#include "core/src/shading/engine_services_core.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/shading/dmc_sampler.h"

namespace LUtils {

ShadingDefaults::ShadingDefaults() = default;

ShadingDefaults::~ShadingDefaults() {
  if (lightManager) deleteDefaultGlobalLightManager(lightManager);
}

void ShadingDefaults::install(LumoPluginRenderer *renderer, LumoSequenceData *sd) {
  if (!sd) return;
  // Every render gets a stamp of its own, never 0: materials answer it
  // through queryInt(materialQueryStamp).
  static std::atomic<int> stamps{0};
  int stamp = stamps.fetch_add(1) + 1;
  if (stamp == 0) stamp = stamps.fetch_add(1) + 1;
  sd->renderStamp = stamp;
  if (!sd->dmcSampler || sd->dmcSampler == sampler.get()) {
    if (!sampler) sampler = std::make_unique<DMCSampler>();
    const LumoParams::DmcSampler &p = sd->params.dmc_sampler;
    sampler->timeDependent = p.time_dependent;
    sampler->adaptiveAmount = p.adaptive_amount;
    sampler->adaptiveThreshold = p.adaptive_threshold;
    sampler->adaptiveMinSamples = p.adaptive_min_samples;
    sampler->subdivsMult = p.subdivs_mult;
    sd->dmcSampler = sampler.get();
  }
  // The core's manager exists either way: engines that install their own
  // reach it through the light-manager provider.
  if (!lightManager) lightManager = newDefaultGlobalLightManager();
  if (!sd->globalLightManager) sd->globalLightManager = lightManager;
  shading::installEngineServices(renderer, sd, lightManager);
}

void ShadingDefaults::remove(LumoPluginRenderer *renderer, LumoSequenceData *sd) {
  shading::removeEngineServices(renderer, sd);
  if (!sd) return;
  if (sd->dmcSampler && sd->dmcSampler == sampler.get()) sd->dmcSampler = nullptr;
  if (sd->globalLightManager && sd->globalLightManager == lightManager) sd->globalLightManager = nullptr;
}

void ShadingDefaults::setFrame(int frame) {
  if (sampler) sampler->frame = frame;
}

} // namespace LUtils
