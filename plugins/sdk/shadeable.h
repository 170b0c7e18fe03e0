// Shadeable and BSDFShadeable: objects the core shades a hit through, the
// latter by a BSDF sampler that the object itself hands out.
#pragma once

#include <cstdint>

#include "core/include/lumo/lumo_context.h"
#include "plugins/sdk/bsdf_interface.h"
#include "utils/plugin/plugin_base.h"

namespace LumoSDK {

using LUtils::LumoContext;

// Called from render threads; operations keep this order after PluginBase's.
class Shadeable : public LUtils::PluginBase {
public:
  virtual void shade(LumoContext &rc) = 0;
  // Answers 0 throughout the system.
  virtual int shadeQuery(int) { return 0; }
};

// A shadeable whose BSDFInterface part (EXT_BSDF) answers for it; every other
// id goes to its interface list. The part's getPlugin is this object.
class BSDFShadeable : public Shadeable, public LUtils::BSDFInterface {
public:
  // The shading without a material: the sampler that newBSDF hands out is
  // taken for the point and given back on the same thread. The light and
  // secondary-ray stages of the core's shading build on this body.
  void shade(LumoContext &rc) override {
    LUtils::BSDFSampler *sampler = newBSDF(rc, 0);
    if (sampler) deleteBSDF(rc, sampler);
  }
  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_BSDF) return static_cast<LUtils::BSDFInterface *>(this);
    return PluginBase::newInterface(id);
  }
  LUtils::PluginBase *getPlugin() override { return static_cast<Shadeable *>(this); }
};

} // namespace LumoSDK
