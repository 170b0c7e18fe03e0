// BSDFInterface (EXT_BSDF): how the core and wrapper plug-ins obtain a BSDF
// sampler for a shading point from a BRDF, a material or a geometry's shade
// data.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "lumo/shading/brdf_sampler.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// Called from render threads. A sampler handed out by newBSDF belongs to the
// render thread of its context and goes back through deleteBSDF of the same
// interface on that thread. Operations keep this order.
class BSDFInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_BSDF; }
  const char *getInterfaceName() override { return "EXT_BSDF"; }
  // A sampler for the context's shading point, or null when there is nothing to shade.
  virtual BSDFSampler *newBSDF(LumoContext &rc, int flags) = 0;
  // Takes back a sampler of newBSDF; null is ignored.
  virtual void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) = 0;
};

} // namespace LUtils
