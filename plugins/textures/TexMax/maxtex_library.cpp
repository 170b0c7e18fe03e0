// The MaxTex library: every descriptor it registers, in one list, so that the
// order of the library's list does not depend on the order in which the
// linker runs static constructors of different files. Enumeration delivers
// them last built first.
#include "plugins/sdk/lib_desc.h"
#include "plugins/textures/TexMax/max_lights.h"

namespace {

using namespace LumoTextures;

struct OmniLightMaxDesc : LumoSDK::TypeDesc<OmniLightMax> {
  OmniLightMaxDesc() : TypeDesc("LightOmniMax", 2009032101, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};
struct SpotLightMaxDesc : LumoSDK::TypeDesc<SpotLightMax> {
  SpotLightMaxDesc() : TypeDesc("LightSpotMax", 2009032102, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};
struct DirectLightMaxDesc : LumoSDK::TypeDesc<DirectLightMax> {
  DirectLightMaxDesc() : TypeDesc("LightDirectMax", 2009032103, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MaxTex", "3dsMax-specific shaders", OmniLightMaxDesc, SpotLightMaxDesc, DirectLightMaxDesc);
