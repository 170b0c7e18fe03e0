// The library "SunSky": the sun light and the sky texture that takes its sun
// from it. Each descriptor goes to the head of the list, so TexSky is listed
// before SunLight.
#include "lumo/interface_ids.h"
#include "plugins/lights/sunsky/sun_light.h"
#include "plugins/lights/sunsky/tex_sky.h"
#include "plugins/sdk/lib_desc.h"

namespace {

using LumoTextures::SunLight;
using LumoTextures::TexSky;

struct SunLightDesc : LumoSDK::TypeDesc<SunLight> {
  SunLightDesc() : TypeDesc("SunLight", 2006030100, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

struct TexSkyDesc : LumoSDK::TypeDesc<TexSky> {
  TexSkyDesc() : TypeDesc("TexSky", 200603080, {LUtils::EXT_TEXTURE, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("SunSky", "Lumo Sun and Sky plugins", SunLightDesc, TexSkyDesc);

} // namespace
