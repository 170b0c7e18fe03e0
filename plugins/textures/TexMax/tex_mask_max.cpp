// The masked texture: the mask factor, the scaled colour and gradient, and
// the product of the two ranges as bounds.
#include "plugins/textures/TexMax/tex_mask_max.h"

#include <algorithm>

#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

// maskFactor reduces the mask to one number per point, and the colour and the bump gradient are
// both multiplied by it. The bounds have no point to evaluate, so they multiply the texture's
// range by a range for that factor instead.
void TexMaskMax::params(LumoSDK::Params<TexMaskMax> p) {
  using T = TexMaskMax;
  p.add("texture", &T::texture, "The base texture");
  p.add("mask", &T::mask, "The mask texture");
  p.add("invert_mask", &T::invertMask, false, "true to invert the mask");
}

float TexMaskMax::maskFactor(const LumoContext &rc) const {
  if (!mask) return 1.0f;
  const float s = intensity(mask->getTexColor(rc));
  return invertMask ? 1.0f - s : s;
}

AColor TexMaskMax::getTexColor(const LumoContext &rc) {
  const float f = maskFactor(rc);
  const AColor c = texture ? texture->getTexColor(rc) : AColor(1.0f, 1.0f, 1.0f, 1.0f);
  return c * f;
}

Vector TexMaskMax::getTexColorBumpGradient(const LumoContext &rc) {
  const float f = maskFactor(rc);
  return (texture ? texture->getTexColorBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f)) * f;
}

void TexMaskMax::getTexColorBounds(AColor &min, AColor &max) {
  // Preset to white, the colour getTexColor falls back to, so an unset texture has the range [1,
  // 1].
  AColor tmin(1.0f, 1.0f, 1.0f, 1.0f), tmax = tmin;
  if (texture) texture->getTexColorBounds(tmin, tmax);
  if (!mask) {
    min = tmin;
    max = tmax;
    return;
  }
  AColor mmin, mmax;
  mask->getTexColorBounds(mmin, mmax);
  // The mean of three channels cannot leave the span from the smallest lower bound to the largest
  // upper one.
  const float flo = std::min(std::min(mmin.color.r, mmin.color.g), mmin.color.b);
  const float fhi = std::max(std::max(mmax.color.r, mmax.color.g), mmax.color.b);
  // Inverting also swaps the ends, since 1 - s falls as s rises: a mask range of [0.2, 0.7]
  // becomes [0.3, 0.8].
  const float fa = invertMask ? 1.0f - fhi : flo, fb = invertMask ? 1.0f - flo : fhi;
  for (int i = 0; i < 3; i++) productInterval(tmin.color[i], tmax.color[i], fa, fb, min.color[i], max.color[i]);
  productInterval(tmin.alpha, tmax.alpha, fa, fb, min.alpha, max.alpha);
}

} // namespace LumoTextures
