// The product of two colour textures, its interval bounds and the product
// rule of its bump gradient.
#include "plugins/textures/TexMax/tex_rgb_multiply.h"

#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

namespace {

const AColor multiplyWhite(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

void TexRGBMultiply::params(LumoSDK::Params<TexRGBMultiply> p) {
  using T = TexRGBMultiply;
  p.add("color_a", &T::colorA, multiplyWhite, "The first texture");
  p.add("color_b", &T::colorB, multiplyWhite, "The second texture");
  p.add("alpha_mode", &T::alphaMode, 2, "Alpha mode (0 - from color_a, 1 - from color_b, 2 - multiply");
}

void TexRGBMultiply::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  dropDefaultInput(*this, "color_a", colorA);
  dropDefaultInput(*this, "color_b", colorB);
}

AColor TexRGBMultiply::getTexColor(const LumoContext &rc) {
  const AColor a = colorA ? colorA->getTexColor(rc) : multiplyWhite;
  const AColor b = colorB ? colorB->getTexColor(rc) : multiplyWhite;
  const float alpha = alphaMode == 0 ? a.alpha : alphaMode == 1 ? b.alpha : a.alpha * b.alpha;
  return AColor(a.color.r * b.color.r, a.color.g * b.color.g, a.color.b * b.color.b, alpha);
}

void TexRGBMultiply::getTexColorBounds(AColor &min, AColor &max) {
  AColor amin = multiplyWhite, amax = multiplyWhite, bmin = multiplyWhite, bmax = multiplyWhite;
  if (colorA) colorA->getTexColorBounds(amin, amax);
  if (colorB) colorB->getTexColorBounds(bmin, bmax);
  AColor lo, hi;
  // An interval product is needed because the extremes may come from mixed ends: [-1, 2] times [3,
  // 4] spans [-4, 8], not [-3, 8].
  productInterval(amin.color.r, amax.color.r, bmin.color.r, bmax.color.r, lo.color.r, hi.color.r);
  productInterval(amin.color.g, amax.color.g, bmin.color.g, bmax.color.g, lo.color.g, hi.color.g);
  productInterval(amin.color.b, amax.color.b, bmin.color.b, bmax.color.b, lo.color.b, hi.color.b);
  // Must choose alpha by the same cases as getTexColor, or the bounds would describe another
  // alpha.
  if (alphaMode == 0) {
    lo.alpha = amin.alpha;
    hi.alpha = amax.alpha;
  } else if (alphaMode == 1) {
    lo.alpha = bmin.alpha;
    hi.alpha = bmax.alpha;
  } else {
    productInterval(amin.alpha, amax.alpha, bmin.alpha, bmax.alpha, lo.alpha, hi.alpha);
  }
  min = lo;
  max = hi;
}

Vector TexRGBMultiply::getTexColorBumpGradient(const LumoContext &rc) {
  if (colorA && colorB) {
    const float ia = intensity(colorA->getTexColor(rc));
    const Vector ga = colorA->getTexColorBumpGradient(rc);
    const float ib = intensity(colorB->getTexColor(rc));
    const Vector gb = colorB->getTexColorBumpGradient(rc);
    // Each slope is weighted by the other input's intensity: intensities ia = 0.5 and ib = 0.25
    // with slopes ga = 2 and gb = 4 along an axis give 2 + 0.5 = 2.5.
    return gb * ia + ga * ib;
  }
  // The missing input is constant white, with intensity 1 and no slope, so the product rule leaves
  // just the other's gradient.
  if (colorA) return colorA->getTexColorBumpGradient(rc);
  if (colorB) return colorB->getTexColorBumpGradient(rc);
  return Vector(0.0f, 0.0f, 0.0f);
}

} // namespace LumoTextures
