// The wrapped material's sampler.
#include "plugins/brdf/base/matte_bsdf.h"

#include <algorithm>

#include "lumo/fragment_manager.h"
#include "lumo/lumo_context.h"

namespace LUtils {

// Either hands the base sampler through or, when own is set, receives light as a white Lambert
// surface. As a receiver, eval adds to a shadowed and an unshadowed sum, multiplyLight may scale
// both, and lightFinished moves them into the totals, so it has to run before the next light
// starts. Since reset blackens transparency, another value must be set after it.
void MatteBSDF::reset(BSDFSampler *base, int matteMode, int ownBRDF) {
  bsdf = base;
  mode = matteMode;
  own = ownBRDF;
  transparency = Color(0.0f);
  shadowedLight = unshadowedLight = shadowedTotal = unshadowedTotal = Color(0.0f);
  gathering = 0;
}

Color MatteBSDF::passOwn(Color &lightMult) {
  if (!own) return Color(0.0f);
  const Color c = lightMult;
  lightMult *= transparency;
  return c;
}

Color MatteBSDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                      float probLight, int flags) {
  if (!own) return Color(0.0f);
  float c = std::max(0.0f, dotf(dir, rc.normal));
  // Weighs the light sample against the cosine lobe, whose probability is 2c: c = 1 and probLight
  // = 2 give 4 / (4 + 4) = 0.5.
  if (gathering) c *= probLight * probLight / (4.0f * c * c + probLight * probLight);
  const Color in = lightColor;
  if (flags & brdfEvalDiffuse) {
    shadowedLight += lightColor * c;
    unshadowedLight += origLightColor * c;
  }
  lightColor *= transparency;
  origLightColor *= transparency;
  return in * c;
}

void MatteBSDF::lightFinished(int) {
  shadowedTotal += shadowedLight;
  unshadowedTotal += unshadowedLight;
  shadowedLight = unshadowedLight = Color(0.0f);
}

void MatteBSDF::traceForward(LumoContext &rc, int) {
  rc.resultColor() = Color(0.0f);
  if (mode) {
    rc.resultTransparency() = Color(0.0f);
    rc.resultAlpha() = Color(1.0f);
    rc.resultAlphaTransparency() = Color(0.0f);
    return;
  }
  rc.resultTransparency() = rc.resultAlpha() = rc.resultAlphaTransparency() = Color(0.0f);
  if (Fragment *f = rc.getGBufferFragment()) f->reset(1);
}

BRDFSampler *MatteBSDF::getBRDF(BSDFSide side) {
  if (!bsdf || own) return this;
  return bsdf->getBRDF(side);
}

} // namespace LUtils
