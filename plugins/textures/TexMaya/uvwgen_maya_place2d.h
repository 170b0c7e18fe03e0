// UVWGenMayaPlace2dTexture: a UVW generator that takes initial coordinates
// (another generator, a mapping channel of the surface, or the identity) and
// places u and v in 2D: noise, a rotated and translated frame, coverage with
// wrapping, repeat and offset, staggered and mirrored tiles, a final
// rotation.
#pragma once

#include "plugins/textures/base/perlin_noise.h"
#include "plugins/textures/base/uvwgen_base.h"

namespace LumoTextures {

// Render threads call the generator operations at once, each touching only
// its own cache table; the life-cycle hooks run alone. The noise is held from
// renderBegin to renderEnd (or the destructor, when the generator goes away
// in the middle of a render).
class UVWGenMayaPlace2dTexture : public LumoUVWGen {
public:
  explicit UVWGenMayaPlace2dTexture(LumoPluginDesc *desc) : LumoUVWGen(desc) {}
  static void params(LumoSDK::Params<UVWGenMayaPlace2dTexture> p);
  ~UVWGenMayaPlace2dTexture() override;

  Vector getUVW(const LumoContext &rc, bool &valid) override;
  Vector getUVWFootprint(const LumoContext &rc, bool &valid) override;
  Transform getUVWTransform(const LumoContext &rc, bool &valid) override;
  // The uvw of the surface object (its EXT_MAPPED_SURFACE mapping) in this
  // generator's channel: 1, or 0 without a mapped surface.
  int mappedUVW(const LumoContext &rc, PluginBase *surface, int, Vector &uvw) override;

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;

  // The placed transform and its validity, cached per (thread, ray depth)
  // under the context's shade stamp.
  Transform computePlacement(const LumoContext &rc, bool &valid);

  const Transform &placementMatrix() const { return placement; }
  const NoiseInterface *heldNoise() const { return noise; }
  const NoiseParams &noiseBlock() const { return noiseParams; }
  // The fractal of the uv noise at (u, v); vNoise picks the v noise, which
  // samples a third coordinate of its own. 0 while no noise is held.
  float fractal(float u, float v, bool vNoise) const;

private:
  Transform place(const LumoContext &rc, bool &valid);
  void dropNoise();

  int uvwChannel;
  PluginBase *uvwgen;
  UVWGenInterface *inputGen = nullptr;
  float coverageU, coverageV;
  float translateFrameU, translateFrameV;
  float rotateFrame;
  int mirrorU, mirrorV, wrapU, wrapV, stagger;
  float repeatU, repeatV, offsetU, offsetV;
  float rotateUV;
  float noiseU, noiseV;
  float sinFrame = 0.0f, cosFrame = 1.0f, sinUV = 0.0f, cosUV = 1.0f;
  Transform placement{1};
  ShadeCache<UVWShadeCacheEntry> cache;
  NoiseInterface *noise = nullptr;
  // The renderer the noise came from, to give it back there.
  LumoRenderer *noiseRenderer = nullptr;
  NoiseParams noiseParams;
};

} // namespace LumoTextures
