// TexGradient: three colour inputs laid along v (linear) or out from the
// centre of the uv square (radial), the position disturbed by the shared
// noise cut by two smoothed thresholds.
#pragma once

#include "plugins/textures/base/mapped_texture.h"

namespace LumoTextures {

// frameBegin converts noise_size to a frequency, orders the thresholds and
// turns noise_smooth into a half-width; evaluations only read them.
class TexGradient : public MappedTexture {
public:
  explicit TexGradient(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexGradient> p);

  void frameBegin(LumoRenderer *renderer) override;

  // The gradient position at (u, v), noise and thresholds included.
  float position(float u, float v) const;
  // The noise value n at (u, v) before noise_amount scales it.
  float noiseValue(float u, float v) const;
  float getNoiseSize() const { return noiseSize; }
  float getNoiseSmooth() const { return noiseSmooth; }
  float getNoiseLow() const { return noiseLow; }
  float getNoiseHigh() const { return noiseHigh; }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;

private:
  // The blend weight t of the upper input U over the lower L at pos; pos at
  // the middle goes to the upper range.
  void range(float pos, float &t, TextureInterface *&lower, TextureInterface *&upper) const;
  float octaves(float x, float y, float z, bool turbulence) const;

  NoiseParams block;
  float middle;
  TextureInterface *color1;
  TextureInterface *color2;
  TextureInterface *color3;
  int type;
  float noiseAmount;
  float noiseSize;
  int noiseType;
  float noiseIterations;
  float noisePhase;
  float noiseLow;
  float noiseHigh;
  float noiseSmooth;
  int hasTextures;
};

} // namespace LumoTextures
