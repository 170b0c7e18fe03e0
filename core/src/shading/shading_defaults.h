// ShadingDefaults: what the core installs for shading in a sequence whose
// settings gave none (its deterministic sampler and its global light
// manager), with the engine services that reach them.
#pragma once

#include <memory>

namespace LUtils {

class DMCSampler;
class LumoGlobalLightManager;
class LumoPluginRenderer;
class LumoSequenceData;

// One per renderer, used on its sequence thread. Owns the sampler and the
// light manager for the renderer's whole life; a sequence only borrows them.
class ShadingDefaults {
public:
  ShadingDefaults();
  ~ShadingDefaults();

  // At beginSequence, after the settings plug-ins set the sequence up: a
  // render stamp of its own, the core's sampler and light manager where the
  // sequence has none, and the engine services.
  void install(LumoPluginRenderer *renderer, LumoSequenceData *sd);
  // At endSequence: the engine services go, and what install lent.
  void remove(LumoPluginRenderer *renderer, LumoSequenceData *sd);
  // The frame the core's sampler keys its samples with.
  void setFrame(int frame);

private:
  std::unique_ptr<DMCSampler> sampler;
  LumoGlobalLightManager *lightManager = nullptr;
};

} // namespace LUtils
