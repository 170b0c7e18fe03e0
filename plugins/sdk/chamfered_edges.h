// ChamferedEdgesInterface (EXT_CHAMFERED_EDGES): the rounded-edge normal a
// hit surface's shade data offers to materials that round sharp edges.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// The normal of the hit rounded over the mesh's edges within radius (object
// units), unit length, written into out; negated already on a back-side hit.
// Called from render threads with the thread's own context.
class ChamferedEdgesInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_CHAMFERED_EDGES; }
  PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_CHAMFERED_EDGES"; }
  virtual Vector &getChamferedNormal(Vector &out, const LumoContext &rc, float radius) = 0;
};

} // namespace LUtils
