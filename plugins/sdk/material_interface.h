// MaterialInterface: the shading of a ray's hit by a material plug-in.
#pragma once

#include <cstdint>

#include "core/include/lumo/interface_ids.h"
#include "core/include/lumo/lumo_context.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// Called from render threads with the thread's own context. Operations keep
// this order.
class MaterialInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_MATERIAL; }
  const char *getInterfaceName() override { return "EXT_MATERIAL"; }
  // Shades the context's ray completely: its result colours and whatever
  // rays the surface needs.
  virtual void shade(LumoContext &rc) = 0;
  // An integer property of the material; 0 unless a material says otherwise.
  virtual int queryInt(int) { return 0; }
};

} // namespace LUtils
