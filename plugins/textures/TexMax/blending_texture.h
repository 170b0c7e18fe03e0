// Blending_Texture: the base of the two-colour patterns, a mapped texture
// that blends color1 and color2 by a scalar pattern value at the uvw point.
#pragma once

#include "plugins/textures/base/mapped_texture.h"

namespace LumoTextures {

// A subclass computes patternValue (and may replace patternGradient) from
// members that only frameBegin changes; render threads evaluate at once.
// An unset color1 is black (0, 0, 0, 1), an unset color2 white.
class Blending_Texture : public MappedTexture {
public:
  explicit Blending_Texture(LumoPluginDesc *desc) : MappedTexture(desc) {}
  // The mapped-texture table with use_3d_mapping, then color1 and color2.
  static void params(LumoSDK::Params<Blending_Texture> p);

  // The pattern at uvw for a uvw-space footprint (zero: unfiltered);
  // gradient is 1 when the value is taken for patternGradient.
  virtual float patternValue(const Vector &uvw, const Vector &footprint, int gradient) const = 0;
  // Forward differences of patternValue over the footprint's components,
  // times gradientScale.
  virtual Vector patternGradient(const Vector &uvw, const Vector &footprint) const;

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;

  double noise(const NoiseParams &block, double x, double y, double z) const { return perlin(block, x, y, z); }

  // The uvw-to-pattern scale the differences are multiplied by.
  virtual float gradientScale() const { return 1.0f; }
  // size (each type's first parameter) with its default.
  template <class T> static void addSize(LumoSDK::Params<T> p, float def) {
    p.add("size", static_cast<float T::*>(&Blending_Texture::size), def, "Size");
  }

  TextureInterface *color1;
  TextureInterface *color2;
  // The type's own noise block; only its frequency is set.
  NoiseParams block;
  float size;

private:
  AColor blend(const LumoContext &rc, float v) const;
};

// Pattern octave counts beyond this weigh below 2^-32, or sample the noise
// at integer points where it is 0.
constexpr float maxPatternOctaves = 32.0f;

// 1.65·noise held within [-1, 1], the octave of speckle and splat.
inline float clampedOctave(double n) {
  const float v = 1.65f * float(n);
  return v > 1.0f ? 1.0f : (v > -1.0f ? v : -1.0f);
}

} // namespace LumoTextures
