// Shadeable and BSDFShadeable: the objects a hit is shaded through. A hit
// record's shade data (IntersectionData::shadeData) points at a Shadeable;
// the core calls its shade for every hit it shades.
#pragma once

#include <cstdint>

#include "lumo/lumo_context.h"
#include "lumo/shading/bsdf_interface.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

// Shades the context with a sampler of provider: shadow rays take its
// transparency (result colour black), other rays its direct light (evalLight)
// and then its traceBSDFForward, as a material shades. No
// sampler gives the empty result (colour and transparency black, alpha
// white). The core's body.
void shadeWithBSDF(LumoContext &rc, BSDFInterface &provider, int flags);

// Called from render threads; operations keep this order after PluginBase's.
class Shadeable : public PluginBase {
public:
  virtual void shade(LumoContext &rc) = 0;
  // Answers 0 throughout the system.
  virtual int shadeQuery(int) { return 0; }
};

// A shadeable whose BSDFInterface part (EXT_BSDF) answers for it; every other
// id goes to its interface list. The part's getPlugin is this object.
class BSDFShadeable : public Shadeable, public BSDFInterface {
public:
  // The shading without a material: the sampler that newBSDF hands out is
  // traced whole (traceBSDFForward) and given back on the same thread. A
  // shadow ray only takes the sampler's transparency.
  void shade(LumoContext &rc) override { shadeWithBSDF(rc, *this, 0); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return static_cast<Shadeable *>(this); }
};

// The core's shading of a hit: the hit record's shade data shades it; a hit
// without shade data is a black opaque surface.
void shadeHit(LumoContext &rc);

// The ray of rc goes on behind the surface it hit, which lets t through: a
// continuation from the hit point along the ray over what is left of its
// interval, not a new bounce (it keeps the ray's flags, so a camera ray stays
// one). rc's result gains t times the colour and alpha seen there, and its
// transparency becomes t times the one behind. A transparent surface goes on
// this way; a material that lets a ray pass unshaded resets the result
// (ShadeResult::reset(1)) and calls it with white. Nothing happens beyond the
// render's transparency depth.
void continueThroughSurface(LumoContext &rc, const Color &t);

// The colour the ray of rc sees behind its hit point (continueThroughSurface
// with white); rc's own result is left as it was.
Color passThroughColor(LumoContext &rc);

} // namespace LUtils
