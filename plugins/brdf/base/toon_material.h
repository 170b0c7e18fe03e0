// ToonMaterialInterface: what a toon material offers other components, the
// line overlay on a context's current result.
#pragma once

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoContext;

class ToonMaterialInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_TOON_MATERIAL_INTERFACE; }
  const char *getInterfaceName() override { return "EXT_TOON_MATERIAL_INTERFACE"; }
  // Lays the line colour over the context's result when its hit lies on a
  // line; the answer for a ray is kept, so asking again does not probe again.
  virtual void applyToonLines(LumoContext &rc) = 0;
};

} // namespace LUtils
