// The XSITex patterns that blend two colours by one scalar: rock (value-noise
// mottle), snow (cover on upward faces), vein (a band where octaves of the
// shared Perlin noise cross a level) and ripple (a travelling wave packet).
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

class TexXSIRock : public XsiMappedTexture {
public:
  explicit TexXSIRock(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIRock> p);
  void frameBegin(LumoRenderer *renderer) override;
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *color1;
  TextureInterface *color2;
  float grainSize;
  float diffusion;
  float mixRatio;
  // The noise's cell size, derived at frameBegin.
  float grain = 2e-10f;
};

class TexXSISnow : public XsiMappedTexture {
public:
  explicit TexXSISnow(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSISnow> p);
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *snowColor;
  TextureInterface *surfaceColor;
  float threshold;
  float depthDecay;
  float thickness;
  float randomness;
  float randFreq;
};

class TexXSIVein : public XsiMappedTexture {
public:
  explicit TexXSIVein(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIVein> p);
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  // The number of noise octaves `complexity` asks for: its whole part, at
  // most maxOctaves, so that a huge value cannot stall a render.
  int octaveCount() const;
  static constexpr int maxOctaves = 32;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *color1;
  TextureInterface *color2;
  float complexity;
  float thickness;
  float falloff;
  float sharpness;
  float intensity;
  float time;
  NoiseParams block;
};

class TexXSIRipple : public XsiMappedTexture {
public:
  explicit TexXSIRipple(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIRipple> p);
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *color1;
  TextureInterface *color2;
  float amplitude;
  Vector origin;
  float time;
  float frequency;
  float decay;
  float groupVelocity;
  float phaseVelocity;
  float spreadStart;
  float spreadRate;
};

} // namespace LumoTextures
