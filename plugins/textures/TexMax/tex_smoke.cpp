// The smoke pattern and its fixed octave drift directions.
#include "plugins/textures/TexMax/tex_smoke.h"

#include <cmath>

#include "plugins/textures/base/random48.h"

namespace LumoTextures {

// frameBegin prepares one drift direction per octave, and patternValue moves each octave's sample
// point along its direction by an amount that grows with phase.
void TexSmoke::params(LumoSDK::Params<TexSmoke> p) {
  using T = TexSmoke;
  Blending_Texture::params(p);
  addSize(p, 1.0f);
  p.add("iterations", &T::iterations, 5, "Iterations");
  p.add("phase", &T::phase, 0.0f, "Phase");
  p.add("exponent", &T::exponent, 1.5f, "Exponent");
}

void TexSmoke::frameBegin(LumoRenderer *renderer) {
  Blending_Texture::frameBegin(renderer);
  if (size == 0.0f) size = 1.0f;
  block.frequency = 1.0f;
  // The cap must precede the loop, which writes iterations entries into the fixed array
  // octaveOffsets.
  if (iterations > maxOctaves) iterations = maxOctaves;
  Random48 rng(1);
  for (int i = 0; i < iterations; i++) {
    const float rx = rng.next(), ry = rng.next(), rz = rng.next();
    // Computes 2r - 1 per axis: 0.75 becomes 0.5.
    octaveOffsets[i] = Vector((rx - 1.0f) + rx, (ry - 1.0f) + ry, (rz - 1.0f) + rz);
  }
}

float TexSmoke::patternValue(const Vector &uvw, const Vector &, int) const {
  Vector q = uvw / size;
  float sum = 0.0f, a = 1.0f, F = 1.0f;
  for (int i = 0; i < iterations; i++) {
    // Finer octaves drift further: at phase 1 the third moves by 5.76 times its offset.
    const float k = a * phase;
    const Vector &o = octaveOffsets[i];
    sum += std::fabs(float(noise(block, q.x + o.x * k, q.y + o.y * k, q.z + o.z * k))) / F;
    a *= 2.4f;
    q = q * 2.0f;
    F *= 2.0f;
  }
  return sum > 1.0f ? 1.0f : powf(sum, exponent);
}

} // namespace LumoTextures
