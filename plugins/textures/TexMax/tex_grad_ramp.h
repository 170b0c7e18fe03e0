// TexGradRamp: a ramp of colour or texture keys laid over uv by one of
// twelve gradient types, distorted by noise and blended by one of seven
// interpolations.
#pragma once

#include <vector>

#include "plugins/textures/base/mapped_texture.h"

namespace LumoTextures {

struct GradRampKey {
  float position = 0.0f;
  // Null when the key's colour entry is not a texture.
  TextureInterface *texture = nullptr;
  AColor color{0.0f, 0.0f, 0.0f, 1.0f};
};

// frameBegin reads the keys (the lists `positions` and `colors`, sorted by
// position) and derives the noise values; evaluations only read them.
class TexGradRamp : public MappedTexture {
public:
  explicit TexGradRamp(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexGradRamp> p);

  void frameBegin(LumoRenderer *renderer) override;

  const std::vector<GradRampKey> &getKeys() const { return keys; }
  float getNoiseSize() const { return noiseSize; }
  float getNoiseSmooth() const { return noiseSmooth; }
  float getNoiseLow() const { return noiseLow; }
  float getNoiseHigh() const { return noiseHigh; }

  AColor evalGradient(const LumoContext &rc, float u, float v) const;
  // The distortion at p before noise_amount scales it.
  float noiseValue(const Vector &p) const;

  // noise_levels beyond this weigh below 2^-32.
  static constexpr float maxNoiseLevels = 32.0f;

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override { return evalGradient(rc, uvw.x, uvw.y); }
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalGradient(rc, uvw.x, uvw.y);
  }
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override {
    return gradientByDifferences(rc, uvw, footprint);
  }

private:
  AColor keyColor(const LumoContext &rc, int i) const;
  // Blends keys k and k + 1 at T between p0 and p1.
  AColor blend(const LumoContext &rc, int k, float T, float p0, float p1) const;
  AColor evalRamp(const LumoContext &rc, float t, float d) const;
  AColor evalPong(const LumoContext &rc, float x, float y, float d) const;
  AColor evalSweep(const LumoContext &rc, float x, float y, float d) const;
  // The key whose weight 1 − q / scale(position) is the greatest below limit
  // (the first of equal ones); 0 when no key's is.
  template <class Scale> int chooseKey(float q, float limit, Scale scale) const;
  // Whether some evaluation can answer (0, 0, 0, 0).
  bool canGiveNothing() const;

  LumoSDK::Animated<float> positions;
  LumoSDK::Param colors;
  TextureInterface *textureMap;
  int gradientType;
  int interpolation;
  int noiseType;
  float noiseAmount;
  float noiseSize;
  float noiseLevels;
  float noisePhase;
  float noiseLow;
  float noiseHigh;
  float noiseSmooth;
  NoiseParams block;
  std::vector<GradRampKey> keys;
};

} // namespace LumoTextures
