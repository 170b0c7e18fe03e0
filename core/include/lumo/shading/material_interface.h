// MaterialInterface (EXT_MATERIAL): the shading of a ray's hit by a material
// plug-in.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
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
  // An integer property of the material: op 7 answers the render's stamp the
  // sequence data handed the material; 0 for anything a material does not
  // know.
  virtual int queryInt(int) { return 0; }
};

// The query of queryInt that answers the render's stamp.
constexpr int materialQueryStamp = 7;

} // namespace LUtils
