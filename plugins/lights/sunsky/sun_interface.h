// LumoSunInterface (EXT_SUN): how a sun light tells others (the sky texture)
// which sun it is, so that the sky and the light build the same model.
// Called on the core's thread from frame begin, while nothing is evaluated.
#pragma once

#include "lumo/interface_ids.h"
#include "plugins/lights/sunsky/sun_params.h"
#include "utils/plugin/plugin_interface.h"

namespace LumoTextures {

class LumoSunInterface : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_SUN; }
  const char *getInterfaceName() override { return "EXT_SUN"; }
  // The sun at time t into out. With refresh non-zero the light first caches
  // its own parameters for t, for callers whose frame begin may run before
  // the light's. Intensities are before the scene's photometric scale.
  virtual void getSunParams(double t, SunParams &out, int refresh) = 0;
};

} // namespace LumoTextures
