// The speckle pattern.
#include "plugins/textures/TexMax/tex_speckle.h"

namespace LumoTextures {

// patternValue maps each octave's noise to [0, 1] and sums them at doubling frequency and halving
// weight.
void TexSpeckle::params(LumoSDK::Params<TexSpeckle> p) {
  Blending_Texture::params(p);
  addSize(p, 1.0f);
}

void TexSpeckle::frameBegin(LumoRenderer *renderer) {
  Blending_Texture::frameBegin(renderer);
  if (size == 0.0f) size = 1.0f;
  block.frequency = 1.0f;
}

float TexSpeckle::patternValue(const Vector &uvw, const Vector &, int gradient) const {
  Vector p = uvw * 10.0f / size;
  float sum = 0.0f, A = 1.0f;
  for (int i = 0; i < 6; i++) {
    const float n = clampedOctave(noise(block, p.x, p.y, p.z));
    sum += (0.5f * n + 0.5f) / A;
    A *= 2.0f;
    p = p * 2.0f;
  }
  // Zero noise in every octave sums to about 0.984, just under the clamp; clamping the gradient's
  // samples would flatten slopes above it.
  return gradient ? sum : (sum < 1.0f ? sum : 1.0f);
}

} // namespace LumoTextures
