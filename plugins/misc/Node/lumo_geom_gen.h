// LumoGeomGen: the base of plug-ins that put geometry into the scene
// themselves, a LumoPlugin with a GeomGenInterface part.
#pragma once

#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/lumo_plugin.h"

namespace LUtils {

// newInterface answers EXT_GEOM_GEN with the GeomGenInterface part and
// EXT_LUMO_PLUGIN with the LumoPluginInterface part; any other id goes to the
// registered-interface list. The compile operations are the subclass's.
class LumoGeomGen : public LumoPlugin, public GeomGenInterface {
public:
  explicit LumoGeomGen(LumoPluginDesc *desc) : LumoPlugin(desc) {}

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_GEOM_GEN) return static_cast<GeomGenInterface *>(this);
    if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  int getObjectID() override { return 0; }
};

} // namespace LUtils
