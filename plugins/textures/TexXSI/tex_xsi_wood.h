// TexXSIWood: growth rings around a centre in every unit cell of the uv
// plane, each a sharp vein edge fading into the filler, optionally wobbled by
// value-noise turbulence, jittered per ring and overlaid with a fine grain.
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

// The grain's normal distribution: G[k] = Φ(k/10) to four decimals.
constexpr int woodGrainTableSize = 37;
extern const float woodGrainTable[woodGrainTableSize];
// P(m) for m ≥ 0 (m = the argument of Φ over 3.6), read from the table.
double woodGrainLookup(double m);

// The turbulence the wood's wobble adds to a point.
struct WoodWobble {
  float uAmp, vAmp, ratio, complexity;
  Vector frequency;
  bool absolute;
  // 32 doublings already take the point past single precision; a larger
  // count would only stall the render.
  static constexpr int maxOctaves = 32;
  // (du, dv) at p, in x and y of the result.
  Vector offset(const Vector &p) const;
};

class TexXSIWood : public XsiMappedTexture {
public:
  explicit TexXSIWood(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIWood> p);
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  WoodWobble wobble() const;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *fillerColor;
  TextureInterface *veinColor;
  float veinSpread;
  TextureInterface *grainColor;
  float grainBias;
  float grainSize;
  float grainDensity;
  int wobblyStruct;
  float age;
  float layerSize;
  float randomness;
  float centerU;
  float centerV;
  float ratio;
  float complexity;
  float uAmp;
  float vAmp;
  Vector frequency;
  int absolute;
};

} // namespace LumoTextures
