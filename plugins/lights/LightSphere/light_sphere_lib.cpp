// The LightSphere library: one type, the spherical area light.
#include "plugins/lights/LightSphere/sphere_light.h"
#include "plugins/sdk/lib_desc.h"

namespace {

struct LightSphereDesc : LumoSDK::TypeDesc<LumoTextures::SphereLight> {
  LightSphereDesc() : TypeDesc("LightSphere", 2006092700, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightSphere", "Sphere light plugin for Lumo", LightSphereDesc);

} // namespace
