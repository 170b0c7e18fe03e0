// The material plug-ins' shading cycle.
#include "plugins/brdf/base/material_shading.h"

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/brdf_routines.h"

namespace LUtils {

// Finishes shading either by overwriting the results with the sampler's transparency, for a shadow
// ray, or by adding direct light to the colour already there and then tracing on; both paths end
// by handing the sampler back to its provider.
void shadeWithSampler(LumoContext &rc, BSDFInterface &provider, BSDFSampler *s) {
  if (rc.rayFlags & LumoContext::flagShadow) {
    const Color t = s->getBSDFTransparency(rc);
    rc.resultColor() = Color(0.0f);
    rc.resultTransparency() = t;
    rc.resultAlpha() = opacityOf(t);
    rc.resultAlphaTransparency() = t;
  } else {
    rc.resultColor() += rc.evalLight(*s);
    s->traceBSDFForward(rc, 1);
  }
  provider.deleteBSDF(rc, s);
}

void shadeNoBase(LumoContext &rc) {
  rc.resultColor() = Color(0.0f);
  rc.resultTransparency() = Color(0.0f);
  rc.resultAlpha() = Color(1.0f);
  rc.resultAlphaTransparency() = Color(0.0f);
}

} // namespace LUtils
