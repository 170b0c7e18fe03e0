// The LightDome library: one type, the environment dome.
#include "plugins/lights/LightDome/dome_light.h"
#include "plugins/sdk/lib_desc.h"

namespace {

struct LightDomeDesc : LumoSDK::TypeDesc<LumoTextures::DomeLight> {
  LightDomeDesc() : TypeDesc("LightDome", 2006092800, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightDome", "Dome light plugin for Lumo", LightDomeDesc);

} // namespace
