// AreaLightSurface<Light>: what an area light's visible surface answers the
// core as shading object and shade data: shading by the light's shadeHit,
// the light's render id and visibility, and the light itself under
// EXT_LIGHT. Each light type adds the hit records of its own primitives.
// Asked from every render thread; it holds nothing but the light.
#pragma once

#include "lumo/geometry/geometry_generator.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"
#include "plugins/lights/base/lumo_light.h"

namespace LumoTextures {

template <class Light>
class AreaLightSurface : public LUtils::Shadeable,
                         public LUtils::GeometryGenerator,
                         public LumoSDK::LumoShadeData,
                         public LumoSDK::DefaultLumoShadeData {
public:
  explicit AreaLightSurface(Light *light) : light(light) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_DEFAULT_LUMO_SHADE_DATA) return static_cast<LumoSDK::DefaultLumoShadeData *>(this);
    if (id == LUtils::EXT_LIGHT) return light ? static_cast<LightInterface *>(light) : nullptr;
    return Shadeable::newInterface(id);
  }
  PluginBase *getPlugin() override { return static_cast<Shadeable *>(this); }

  void shade(LumoContext &rc) override { light->shadeHit(rc); }

  int getRenderID(int) override { return light->renderID; }
  int queryMaterialInt(int) override { return 0; }
  int isVisible(int) override { return light->invisible ? 0 : 1; }
  int getObjectID(int) override { return 0; }
  int getSecondaryID(int arg) override { return getRenderID(arg); }

  Light *light;
};

} // namespace LumoTextures
