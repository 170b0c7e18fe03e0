// MappedTexture: the CommonTexture of every texture placed by uvw coordinates
// (a UVW generator or the 3D point), with sector placement (crop, place with
// tiling and jitter), uv noise, the uvw bump rule; and MappedTextureParams.
#pragma once

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/perlin_noise.h"
#include "plugins/textures/base/uvwgen_base.h"

namespace LumoTextures {

// A subclass computes its colour at a uvw point. Evaluation runs on every
// render thread at once; frameBegin alone changes the members.
class MappedTexture : public CommonTexture {
public:
  // options: optionTile, option3dMapping, optionWrap select the optional
  // parameters bound (pass the same value to MappedTextureParams); the shared
  // noise (optionNoise) is always added.
  MappedTexture(LumoPluginDesc *desc, int options);

  void frameBegin(LumoRenderer *renderer) override;

  // The uvw point and footprint at rc after placement and uv noise; clears
  // valid (preset true by the caller) for a point outside the texture.
  void mapUVW(const LumoContext &rc, Vector &uvw, Vector &footprint, bool &valid);
  // A uvw-space gradient of the colour's intensity by forward differences.
  Vector gradientByDifferences(const LumoContext &rc, const Vector &uvw, const Vector &delta);

  UVWGenInterface *getUVWGen() const { return uvwgenInterface; }

  // uv_noise_levels beyond this add less than 2^-32 and are skipped.
  static constexpr float maxNoiseLevels = 32.0f;

protected:
  virtual AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) = 0;
  virtual AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &footprint) = 0;
  virtual void colorBoundsUVW(AColor &min, AColor &max) = 0;
  virtual Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) = 0;

  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;
  Vector evalBumpGradient(const LumoContext &rc, bool &uvwValid) override;

  int wrap = 1;
  int tile = 0;
  int use3dMapping = 0;
  PluginBase *uvwgen = nullptr;
  UVWGenInterface *uvwgenInterface = nullptr;
  float u = 0.0f, v = 0.0f, w = 1.0f, h = 1.0f;
  float jitter = 0.0f;
  int tileU = 0, tileV = 0;
  int placementType = 0;
  int uvNoiseOn = 0, uvNoiseAnimate = 0;
  float uvNoiseSize = 1.0f;
  float uvNoiseAmount = 1.0f;
  float uvNoiseLevels = 1.0f;
  float uvNoisePhase = 0.0f;
  NoiseParams uvNoise;

private:
  bool place(Vector &uvw, Vector &footprint) const;
  void addUVNoise(Vector &uvw) const;
  float noiseSum(float coord, float phase) const;
  AColor colorAt(const LumoContext &rc, const Vector &uvw, const Vector &footprint);
};

// CommonTextureParams followed by the placement parameters; the optional ones
// only for the bits set in options.
class MappedTextureParams : public CommonTextureParams {
public:
  explicit MappedTextureParams(int options);
};

} // namespace LumoTextures
