// The splat pattern.
#include "plugins/textures/TexMax/tex_splat.h"

namespace LumoTextures {

void TexSplat::params(LumoSDK::Params<TexSplat> p) {
  using T = TexSplat;
  Blending_Texture::params(p);
  addSize(p, 1.0f);
  p.add("iterations", &T::iterations, 4, "Number of iterations for the fractal generator");
  p.add("threshold", &T::threshold, 0.2f, "Threshold");
  p.add("smoothing", &T::smoothing, 0.02f, "Transition smoothing");
}

void TexSplat::frameBegin(LumoRenderer *renderer) {
  Blending_Texture::frameBegin(renderer);
  // As the other patterns: a size of 0 would make the frequency infinite.
  if (size == 0.0f) size = 1.0f;
  if (iterations > int(maxPatternOctaves)) iterations = int(maxPatternOctaves);
  block.frequency = 1.0f / size;
}

float TexSplat::patternValue(const Vector &uvw, const Vector &, int) const {
  Vector p = uvw;
  float prod = 1.0f;
  const float lo = threshold - smoothing, hi = threshold + smoothing;
  for (int i = 0; i < iterations; i++) {
    const float n = clampedOctave(noise(block, p.x, p.y, p.z));
    const float t = 0.5f * n + 0.5f < 1.0f ? 0.5f * n + 0.5f : 1.0f;
    float e;
    if (lo > t) {
      e = 0.0f;
    } else if (t > hi) {
      e = 1.0f;
    } else if (hi > lo) {
      const float x = (t - lo) / (hi - lo);
      e = x * x * (3.0f - 2.0f * x);
    } else {
      // No smoothing and t on the threshold: the middle of the step.
      e = 0.5f;
    }
    prod *= e;
    p = p * 2.0f;
  }
  return iterations > 0 ? 1.0f - prod : 0.0f;
}

} // namespace LumoTextures
