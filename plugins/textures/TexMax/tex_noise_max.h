// TexNoiseMax: phased gradient noise, regular, fractal or turbulent, cut by
// two thresholds and filtered by the uvw footprint.
#pragma once

#include "plugins/textures/TexMax/blending_texture.h"

namespace LumoTextures {

// frameBegin writes size, iterations and averageValue; evaluations only read.
class TexNoiseMax : public Blending_Texture {
public:
  explicit TexNoiseMax(LumoPluginDesc *desc) : Blending_Texture(desc) {}
  static void params(LumoSDK::Params<TexNoiseMax> p);

  void frameBegin(LumoRenderer *renderer) override;

  float patternValue(const Vector &uvw, const Vector &footprint, int gradient) const override;

  // Noise at q with the phase t: two offset copies blended by t's fraction.
  float phasedNoise(const Vector &q, float t) const;
  float getAverageValue() const { return averageValue; }

  // The mean |phasedNoise| over the noise tables, computed once in the
  // process (by the first caller) and then read by every instance.
  static float averageAbsNoise();
  // How many times averageAbsNoise was computed: 1 once any frame started.
  static int averageAbsNoiseComputations();

protected:
  float gradientScale() const override { return size; }

private:
  float phase;
  float low;
  float high;
  float iterations;
  int type;
  float averageValue = 0.0f;
  float absNoise = 0.0f;
};

} // namespace LumoTextures
