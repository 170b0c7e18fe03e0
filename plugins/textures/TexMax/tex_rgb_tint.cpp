// The channel mixer: its colour, the bounds of the mixed range and the
// input's own bump gradient.
#include "plugins/textures/TexMax/tex_rgb_tint.h"

#include <algorithm>

namespace LumoTextures {

void TexRGBTint::params(LumoSDK::Params<TexRGBTint> p) {
  using T = TexRGBTint;
  p.add("texture", &T::texture, AColor(1.0f, 1.0f, 1.0f, 1.0f), "The texture");
  p.add("red", &T::red, Color(1.0f, 0.0f, 0.0f), "The red color");
  p.add("green", &T::green, Color(0.0f, 1.0f, 0.0f), "The green color");
  p.add("blue", &T::blue, Color(0.0f, 0.0f, 1.0f), "The blue color");
}

void TexRGBTint::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  dropDefaultInput(*this, "texture", texture);
}

Color TexRGBTint::tint(const Color &c) const {
  Color out;
  for (int i = 0; i < 3; i++) out[i] = c.r * red[i] + c.g * green[i] + c.b * blue[i];
  return out;
}

AColor TexRGBTint::getTexColor(const LumoContext &rc) {
  const AColor c = texture ? texture->getTexColor(rc) : AColor(1.0f, 1.0f, 1.0f, 1.0f);
  return AColor(tint(c.color), c.alpha);
}

void TexRGBTint::getTexColorBounds(AColor &min, AColor &max) {
  if (!texture) {
    min = max = AColor(tint(Color(1.0f, 1.0f, 1.0f)), 1.0f);
    return;
  }
  AColor tmin, tmax;
  texture->getTexColorBounds(tmin, tmax);
  // Each term of the mix takes its own end of the input range, so that a
  // tint colour with a negative channel still bounds every mixed colour.
  const Color *tints[3] = {&red, &green, &blue};
  for (int i = 0; i < 3; i++) {
    min.color[i] = max.color[i] = 0.0f;
    for (int j = 0; j < 3; j++) {
      const float a = tmin.color[j] * (*tints[j])[i], b = tmax.color[j] * (*tints[j])[i];
      min.color[i] += std::min(a, b);
      max.color[i] += std::max(a, b);
    }
  }
  min.alpha = tmin.alpha;
  max.alpha = tmax.alpha;
}

Vector TexRGBTint::getTexColorBumpGradient(const LumoContext &rc) {
  return texture ? texture->getTexColorBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f);
}

} // namespace LumoTextures
