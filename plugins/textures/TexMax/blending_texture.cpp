// The two-colour blend of the patterns, its bounds and its bump gradient.
#include "plugins/textures/TexMax/blending_texture.h"

#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

namespace {

// Asks the subclass for a pattern value and uses it as the weight of color2 over color1, for plain
// and filtered lookups alike. The bump gradient combines the inputs' own gradients with the slope
// of the pattern. These two constants stand in for unset inputs in both blending and bounds, so
// the two agree.
const AColor blendBlack(0.0f, 0.0f, 0.0f, 1.0f);
const AColor blendWhite(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

void Blending_Texture::params(LumoSDK::Params<Blending_Texture> p) {
  using B = Blending_Texture;
  MappedTexture::params(p, option3dMapping);
  p.add("color1", &B::color1, "First color");
  p.add("color2", &B::color2, "Second color");
}

// Values beyond either end return one input unmixed, so a pattern value of -0.2 or 1.3 never
// extrapolates and the result stays within the union of the two inputs' bounds.
AColor Blending_Texture::blend(const LumoContext &rc, float v) const {
  // Only the colour that shows is asked.
  if (v < 1e-6f) return color1 ? color1->getTexColor(rc) : blendBlack;
  if (v > 0.999999f) return color2 ? color2->getTexColor(rc) : blendWhite;
  const AColor c1 = color1 ? color1->getTexColor(rc) : blendBlack;
  const AColor c2 = color2 ? color2->getTexColor(rc) : blendWhite;
  return c1 * (1.0f - v) + c2 * v;
}

AColor Blending_Texture::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  return blend(rc, patternValue(uvw, Vector(0.0f, 0.0f, 0.0f), 0));
}

AColor Blending_Texture::evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &footprint) {
  return blend(rc, patternValue(uvw, footprint, 0));
}

void Blending_Texture::colorBoundsUVW(AColor &min, AColor &max) {
  unionBounds(color1, blendBlack, color2, blendWhite, min, max);
}

Vector Blending_Texture::patternGradient(const Vector &uvw, const Vector &fp) const {
  const float f0 = patternValue(uvw, fp, 1);
  const float fx = patternValue(Vector(uvw.x + fp.x, uvw.y, uvw.z), fp, 1);
  const float fy = patternValue(Vector(uvw.x, uvw.y + fp.y, uvw.z), fp, 1);
  const float fz = patternValue(Vector(uvw.x, uvw.y, uvw.z + fp.z), fp, 1);
  Vector g(fx - f0, fy - f0, fz - f0);
  // A zero component compares a point with itself, so the difference is already 0 and dividing
  // would give 0/0.
  if (fp.x != 0.0f) g.x /= fp.x;
  if (fp.y != 0.0f) g.y /= fp.y;
  if (fp.z != 0.0f) g.z /= fp.z;
  return g * gradientScale();
}

Vector Blending_Texture::gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) {
  const float v = patternValue(uvw, fp, 0);
  const Vector g = patternGradient(uvw, fp);
  const Vector b1 = color1 ? color1->getTexColorBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f);
  const Vector b2 = color2 ? color2->getTexColorBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f);
  // This is the product rule for b1 and b2 mixed by v: first the blended input gradients, then the
  // pattern slope times the intensity step from color1 to color2.
  Vector result = b1 + (b2 - b1) * v;
  // Where the pattern is flat, with a slope of at most 1e-6, the second term is dropped and both
  // colour lookups are saved.
  if (g.lengthSqr() > 1e-12f) {
    const float i1 = color1 ? intensity(color1->getTexColor(rc)) : 0.0f;
    const float i2 = color2 ? intensity(color2->getTexColor(rc)) : 1.0f;
    result = result + g * (i2 - i1);
  }
  return result;
}

} // namespace LumoTextures
