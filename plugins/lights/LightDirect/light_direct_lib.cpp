// The LightDirect library: one type, the directional light.
#include "plugins/lights/LightDirect/direct_light.h"
#include "plugins/sdk/lib_desc.h"

namespace {

struct LightDirectDesc : LumoSDK::TypeDesc<LumoTextures::DirectLight> {
  LightDirectDesc() : TypeDesc("LightDirect", 2004102100, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightDirect", "Direct light plugin for Lumo", LightDirectDesc);

} // namespace
