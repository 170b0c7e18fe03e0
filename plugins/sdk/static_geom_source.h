// LumoStaticGeomSource: the base of geometry plug-ins, a LumoPlugin with a
// StaticGeomSourceInterface part through which the core asks for instances.
#pragma once

#include "lumo/geometry/static_geom_source.h"
#include "lumo/lumo_plugin.h"

namespace LumoSDK {

// Derived classes implement newInstance and deleteInstance. newInterface
// answers EXT_STATIC_GEOM_SOURCE (all 64 bits compared) with this part and
// everything else as LumoPlugin does. Each interface part keeps its own id
// and name.
class LumoStaticGeomSource : public LUtils::LumoPlugin, public LUtils::StaticGeomSourceInterface {
public:
  explicit LumoStaticGeomSource(LUtils::LumoPluginDesc *desc) : LUtils::LumoPlugin(desc) {}

  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_STATIC_GEOM_SOURCE) return static_cast<LUtils::StaticGeomSourceInterface *>(this);
    return LUtils::LumoPlugin::newInterface(id);
  }
  LUtils::PluginBase *getPlugin() override { return this; }
};

} // namespace LumoSDK
