// The scalar-and-texture blend, its bounds and its scaled bump gradient.
#include "plugins/textures/TexMax/tex_combine_float.h"

#include <algorithm>

namespace LumoTextures {

// Blends a scalar with a clamped float texture as (1 - m) * value + t * m, where m is the texture
// multiplier. frameBegin settles whether a real texture is connected, and the lookup, bounds and
// gradient all branch on that pointer.
void TexCombineFloat::params(LumoSDK::Params<TexCombineFloat> p) {
  using T = TexCombineFloat;
  p.add("value", &T::value, 0.0f, "The scalar value");
  p.add("texture", &T::texture, 0.0f, "The texture");
  p.add("texture_multiplier", &T::textureMultiplier, 1.0f,
        "The texture multiplier (blends between the value and the texture)");
  p.add("texture_clamp", &T::textureClamp, false,
        "true if the texture should be clamped to 1 from above (it is always clamped to 0 from below)");
}

void TexCombineFloat::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  dropDefaultInput(*this, "texture", texture);
}

float TexCombineFloat::clamped(float t) const {
  // With this argument order a NaN from the texture compares false and becomes 0.
  t = std::max(0.0f, t);
  return textureClamp ? std::min(t, 1.0f) : t;
}

float TexCombineFloat::getTexFloat(const LumoContext &rc) {
  if (!texture || textureMultiplier == 0.0f) return value;
  const float m = textureMultiplier;
  // With value 2, m = 0.25 and a texture value of 3 clamped to 1, the result is 1.5 + 0.25 = 1.75.
  return (1.0f - m) * value + clamped(texture->getTexFloat(rc)) * m;
}

void TexCombineFloat::getTexFloatBounds(float &min, float &max) {
  if (!texture) {
    min = max = value;
    return;
  }
  float tmin, tmax;
  texture->getTexFloatBounds(tmin, tmax);
  const float m = textureMultiplier;
  const float v = (1.0f - m) * value + clamped(tmin) * m, w = (1.0f - m) * value + clamped(tmax) * m;
  // A negative multiplier swaps the two ends, so they are sorted again.
  min = std::min(v, w);
  max = std::max(v, w);
}

Vector TexCombineFloat::getTexFloatBumpGradient(const LumoContext &rc) {
  if (!texture || textureMultiplier == 0.0f) return Vector(0.0f, 0.0f, 0.0f);
  return texture->getTexFloatBumpGradient(rc) * textureMultiplier;
}

} // namespace LumoTextures
