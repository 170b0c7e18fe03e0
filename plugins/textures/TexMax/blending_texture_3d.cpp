// The amount turned into colour, bounds and bump gradient; at the ends of
// the blend only one input is asked.
#include "plugins/textures/TexMax/blending_texture_3d.h"

#include <cmath>

#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

namespace {

// Mixes two inputs by an amount the subclass computes from the shading context itself, without a
// uvw point being passed in. Colour and bump gradient both take that amount through amount(), so
// they see the same clamping. The constants replace unset inputs in lookups and bounds alike.
const AColor blend3dBlack(0.0f, 0.0f, 0.0f, 1.0f);
const AColor blend3dWhite(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

void Blending_Texture_3d::params(LumoSDK::Params<Blending_Texture_3d> p) {
  using T = Blending_Texture_3d;
  CommonTexture::params(p);
  p.add("color1", &T::color1, "First color");
  p.add("color2", &T::color2, "Second color");
}

AColor Blending_Texture_3d::first(const LumoContext &rc) const {
  return color1 ? color1->getTexColor(rc) : blend3dBlack;
}

AColor Blending_Texture_3d::second(const LumoContext &rc) const {
  return color2 ? color2->getTexColor(rc) : blend3dWhite;
}

float Blending_Texture_3d::amount(const LumoContext &rc) {
  // Clamping is the default; blendValue can clear the flag to have its raw value used.
  bool clamp = true;
  const float b = blendValue(rc, clamp);
  if (!clamp) return b;
  return b > 1.0f ? 1.0f : std::max(b, 0.0f);
}

AColor Blending_Texture_3d::evalColor(const LumoContext &rc, bool &) {
  const float b = amount(rc);
  // The tests look for closeness to 0 and 1, not for values beyond them, because an unclamped
  // amount must still extrapolate: 1.5 gives -0.5 of the first colour plus 1.5 of the second.
  if (std::fabs(b) < 1e-6f) return first(rc);
  if (std::fabs(b - 1.0f) < 1e-6f) return second(rc);
  const AColor c1 = first(rc);
  const AColor c2 = second(rc);
  return c1 * (1.0f - b) + c2 * b;
}

void Blending_Texture_3d::evalColorBounds(AColor &min, AColor &max) {
  unionBounds(color1, blend3dBlack, color2, blend3dWhite, min, max);
}

Vector Blending_Texture_3d::evalBumpGradient(const LumoContext &rc, bool &uvwValid) {
  uvwValid = true;
  const float b = amount(rc);
  const Vector zero(0.0f, 0.0f, 0.0f);
  const Vector g1 = color1 ? color1->getTexColorBumpGradient(rc) : zero;
  const Vector g2 = color2 ? color2->getTexColorBumpGradient(rc) : zero;
  Vector result = g1 + (g2 - g1) * b;
  const Vector d = blendGradient(rc);
  if (dotf(d, d) > 1e-12f) {
    // An unset input counts as intensity 0 or 1, in line with its black or white fallback.
    const float i1 = color1 ? intensity(color1->getTexColor(rc)) : 0.0f;
    const float i2 = color2 ? intensity(color2->getTexColor(rc)) : 1.0f;
    result += d * (i2 - i1);
  }
  return result;
}

} // namespace LumoTextures
