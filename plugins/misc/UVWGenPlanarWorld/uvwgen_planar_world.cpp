// UVWGenPlanarWorld: the world position of the shading point (or of its
// reference pose) as uvw, through the shared generator's transforms, wraps
// and crops.
#include "lumo/shading/shade_instance.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/referenced_surface.h"
#include "plugins/textures/base/uvwgen_base.h"

namespace {

using namespace LumoTextures;

class UVWGenPlanarWorld : public UVWGenBase {
public:
  explicit UVWGenPlanarWorld(LumoPluginDesc *desc) : UVWGenBase(desc) {}

  Transform getRawUVWTransform(const LumoContext &rc, bool &valid) override {
    valid = true;
    Transform t(1);
    t.offs = rc.hitPoint;
    // The reference pose first, so that a deforming mesh keeps its texture.
    if (LUtils::referencePoint(rc, t.offs)) return t;
    auto *inst = static_cast<LUtils::PluginBase *>(rc.hit.shadeInstance);
    LUtils::PluginInterface *i = inst ? inst->newInterface(LUtils::EXT_DEFAULT_LUMO_SHADE_INSTANCE) : nullptr;
    if (i && i->getInterfaceID() == LUtils::EXT_DEFAULT_LUMO_SHADE_INSTANCE)
      static_cast<LumoSDK::DefaultLumoShadeInstance *>(i)->getPoint(t.offs, rc, 1);
    return t;
  }
};

struct UVWGenPlanarWorldDesc : LumoSDK::TypeDesc<UVWGenPlanarWorld> {
  UVWGenPlanarWorldDesc() : TypeDesc("UVWGenPlanarWorld", 2004110501, {LUtils::EXT_UVWGEN, LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("UVWGenPlanarWorld", "Planar world UVWGen plugin for Lumo", UVWGenPlanarWorldDesc);
