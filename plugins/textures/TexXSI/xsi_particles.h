// The particle sprite textures: a colour shaped over the sprite's uv square
// by a radial falloff and one of eight shape functions; and a billboard
// particle that keeps a shading model's parameters and gives one colour.
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

// Every intermediate is local to an evaluation; members change only at
// frameBegin.
class TexParticleShape : public XsiMappedTexture {
public:
  explicit TexParticleShape(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexParticleShape> p);

  // The falloff factor and the shape factor at uv point (u, v).
  float falloff(float u, float v) const;
  float shape(float u, float v) const;
  // fractal octaves above this add nothing a float can hold.
  static constexpr int maxOctaves = 32;

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *color;
  int falloffType;
  float falloffX, falloffY;
  int falloffRGB, falloffAlpha, falloffRGBInvert, falloffAlphaInvert;
  float falloffStart, falloffEnd, exponent, gaussRate;
  int shapeType;
  float shapeX, shapeY;
  int shapeRGB, shapeAlpha, shapeRGBInvert, shapeAlphaInvert;
  float stepWidth, sineScale, starBranches, beamWidth, symmetryWidth;
  float noiseTime, noiseScale;
  float turbTime, turbScale, turbLoFreq, turbHiFreq;
  float fracTime, fracScale, fracWeight, fracGranular;
  int fracOctave;
};

// Its parameters are kept for the scenes that set them; none changes the colour.
class TexBillboardParticle : public XsiMappedTexture {
public:
  explicit TexBillboardParticle(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexBillboardParticle> p);

  AColor evalColorUVW(const LumoContext &, const Vector &) override { return billboardColor(); }

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override { min = max = billboardColor(); }

private:
  static AColor billboardColor() { return AColor(0.5f, 0.0f, 0.0f, 1.0f); }

  TextureInterface *color;
  int normalType, direction, textureSpace, shape, followVelocity;
  float selfShadow;
  int useShading, ambientType;
  TextureInterface *ambienceClr, *ambientClr;
  float ambientPart;
  int specularType;
  TextureInterface *specularClr;
  float specularPart, specularCoeff;
  int irradianceType;
  TextureInterface *irradianceClr;
  float irradiancePart;
  int radianceType;
  TextureInterface *radianceClr;
  float radiancePart;
  float colourBurn;
};

} // namespace LumoTextures
