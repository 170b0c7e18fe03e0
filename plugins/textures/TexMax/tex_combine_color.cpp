// The colour-and-texture blend, its bounds over the corners of the input
// range and its scaled bump gradient.
#include "plugins/textures/TexMax/tex_combine_color.h"

#include <algorithm>

#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

void TexCombineColor::params(LumoSDK::Params<TexCombineColor> p) {
  using T = TexCombineColor;
  p.add("color", &T::color, Color(0.0f, 0.0f, 0.0f), "The color value");
  p.add("texture", &T::texture, AColor(1.0f, 1.0f, 1.0f, 1.0f), "The texture");
  p.add("texture_multiplier", &T::textureMultiplier, 1.0f,
        "The texture multiplier (blends between the value and the texture)");
  p.add("result_multiplier", &T::resultMultiplier, 1.0f, "A multiplier for the final result");
  p.add("result_invert", &T::resultInvert, false, "true to invert the result");
}

void TexCombineColor::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  dropDefaultInput(*this, "texture", texture);
}

Color TexCombineColor::combine(const Color &rgb, float a) const {
  const float m = textureMultiplier;
  a = a > 1.0f ? 1.0f : std::max(a, 0.0f);
  Color x;
  for (int i = 0; i < 3; i++) {
    x[i] = color[i] * (1.0f - a * m) + rgb[i] * m;
    if (resultInvert) x[i] = std::max(0.0f, 1.0f - x[i]);
    x[i] *= resultMultiplier;
  }
  return x;
}

AColor TexCombineColor::getTexColor(const LumoContext &rc) {
  if (!texture || textureMultiplier == 0.0f) return AColor(color, 1.0f);
  const AColor t = texture->getTexColor(rc);
  return AColor(combine(t.color, t.alpha), 1.0f);
}

void TexCombineColor::getTexColorBounds(AColor &min, AColor &max) {
  if (!texture) {
    min = max = AColor(color, 1.0f);
    return;
  }
  AColor tmin, tmax;
  texture->getTexColorBounds(tmin, tmax);
  // The blend is linear in the texture colour and in its clamped alpha, each
  // step after it monotonic, so the four corners of the input range hold its
  // extremes whatever the signs of the multipliers and the invert.
  const AColor corners[4] = {
      AColor(combine(tmin.color, tmin.alpha), 1.0f), AColor(combine(tmin.color, tmax.alpha), 1.0f),
      AColor(combine(tmax.color, tmin.alpha), 1.0f), AColor(combine(tmax.color, tmax.alpha), 1.0f)};
  min = max = corners[0];
  for (const AColor &c : corners) {
    min = channelMin(min, c);
    max = channelMax(max, c);
  }
}

Vector TexCombineColor::getTexColorBumpGradient(const LumoContext &rc) {
  if (!texture || textureMultiplier == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
  const Vector g = texture->getTexColorBumpGradient(rc) * (textureMultiplier * resultMultiplier);
  return resultInvert ? -g : g;
}

} // namespace LumoTextures
