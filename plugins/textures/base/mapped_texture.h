// MappedTexture: the CommonTexture of every texture placed by uvw coordinates
// (a UVW generator or the 3D point), with sector placement (crop, place with
// tiling and jitter), uv noise, the uvw bump rule and their parameter table.
#pragma once

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/perlin_noise.h"
#include "plugins/textures/base/uvwgen_base.h"

namespace LumoTextures {

// The optional entries of MappedTexture::params: `tile`, `use_3d_mapping`
// and `wrap`.
constexpr int optionTile = 1;
constexpr int option3dMapping = 2;
constexpr int optionWrap = 8;
// `use_3d_mapping` described for a type that always maps through its
// generator: scenes may set it, and nothing reads it.
constexpr int option3dMappingUnread = 16;

// A subclass computes its colour at a uvw point. Evaluation runs on every
// render thread at once; frameBegin alone changes the members.
class MappedTexture : public CommonTexture {
public:
  // Always holds the shared noise (optionNoise).
  explicit MappedTexture(LumoPluginDesc *desc) : CommonTexture(desc, optionNoise) {}
  // The common table, the optional entries options selects, then the
  // generator, the placement and the uv noise.
  static void params(LumoSDK::Params<MappedTexture> p, int options = 0);

  void frameBegin(LumoRenderer *renderer) override;

  // The uvw point and footprint at rc after placement and uv noise; clears
  // valid (preset true by the caller) for a point outside the texture.
  void mapUVW(const LumoContext &rc, Vector &uvw, Vector &footprint, bool &valid);
  // Uvw-space gradients of the colour's intensity by forward differences
  // over the steps of delta (a zero step leaves the plain difference). The
  // planar form differences u and v and gives -0.01 times the quotients with
  // w 0; the solid form gives the plain quotients along u, v and w.
  Vector gradientByDifferences(const LumoContext &rc, const Vector &uvw, const Vector &delta);
  Vector gradientByDifferencesSolid(const LumoContext &rc, const Vector &uvw, const Vector &delta);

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

  // Without their optional entries: wrapped, not tiled, mapped by uvw.
  int wrap = 1;
  int tile = 0;
  int use3dMapping = 0;
  int unread3dMapping = 0;
  PluginBase *uvwgen;
  UVWGenInterface *uvwgenInterface = nullptr;
  float u, v, w, h;
  float jitter;
  int tileU, tileV;
  int placementType;
  int uvNoiseOn, uvNoiseAnimate;
  float uvNoiseSize;
  float uvNoiseAmount;
  float uvNoiseLevels;
  float uvNoisePhase;
  NoiseParams uvNoise;

private:
  bool place(Vector &uvw, Vector &footprint) const;
  void addUVNoise(Vector &uvw) const;
  float noiseSum(float coord, float phase) const;
  AColor colorAt(const LumoContext &rc, const Vector &uvw, const Vector &footprint);
};

} // namespace LumoTextures
