// EXT_REFERENCED_SURFACE: what a shade instance with a reference pose offers,
// so that texture placement can follow the undeformed surface.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// The hit's point on the reference mesh, placed by the reference transform,
// written into out. Asked from render threads.
class ReferencedSurface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_REFERENCED_SURFACE; }
  PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_REFERENCED_SURFACE"; }
  virtual Vector &getReferencePoint(Vector &out, const LumoContext &rc) = 0;
};

// The reference point of rc's hit when its shade instance offers one.
inline bool referencePoint(const LumoContext &rc, Vector &out) {
  auto *inst = static_cast<PluginBase *>(rc.hit.shadeInstance);
  PluginInterface *i = inst ? inst->newInterface(EXT_REFERENCED_SURFACE) : nullptr;
  if (!i || i->getInterfaceID() != EXT_REFERENCED_SURFACE) return false;
  static_cast<ReferencedSurface *>(i)->getReferencePoint(out, rc);
  return true;
}

} // namespace LUtils
