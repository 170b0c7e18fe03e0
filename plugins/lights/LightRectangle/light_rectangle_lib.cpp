// The LightRectangle library: one type, the rectangle light.
#include "plugins/lights/LightRectangle/rectangle_light.h"
#include "plugins/sdk/lib_desc.h"

namespace {

struct LightRectangleDesc : LumoSDK::TypeDesc<LumoTextures::RectangleLight> {
  LightRectangleDesc() : TypeDesc("LightRectangle", 2005110400, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightRectangle", "Rectangle light plugin for Lumo", LightRectangleDesc);

} // namespace
