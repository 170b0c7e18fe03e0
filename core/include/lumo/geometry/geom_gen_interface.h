// GeomGenInterface (EXT_GEOM_GEN): plug-ins that put geometry into the scene
// themselves (scene nodes, lights with a surface).
#pragma once

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoContext;
class LumoRenderer;

// Each frame, after every frameBegin, the core calls compileGeometry on the one
// compile thread for every plug-in answering EXT_GEOM_GEN, then builds the ray
// server; at frame end it calls clearGeometry on each, then frees the tree.
// The queries run on render threads.
class GeomGenInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_GEOM_GEN; }
  const char *getInterfaceName() override { return "EXT_GEOM_GEN"; }
  // Registers the plug-in's geometry with the renderer's ray server.
  virtual void compileGeometry(LumoRenderer *renderer) = 0;
  // Releases what compileGeometry registered.
  virtual void clearGeometry(LumoRenderer *renderer) = 0;
  // The render id of the plug-in's instances; the context is not read.
  virtual int getRenderID(const LumoContext *context) = 0;
  // The material's integer query i, or 0.
  virtual int queryMaterialInt(int i) = 0;
  virtual int getObjectID() { return 0; }
};

} // namespace LUtils
