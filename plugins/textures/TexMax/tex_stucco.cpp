// The stucco pattern: a threshold on one octave and a three-piece spline
// over the distance above it.
#include "plugins/textures/TexMax/tex_stucco.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

void TexStucco::params(LumoSDK::Params<TexStucco> p) {
  using T = TexStucco;
  Blending_Texture::params(p);
  addSize(p, 1.0f);
  p.add("thickness", &T::thickness, 4.0f, "Thickness");
  p.add("threshold", &T::threshold, 0.2f, "Threshold");
}

void TexStucco::frameBegin(LumoRenderer *renderer) {
  Blending_Texture::frameBegin(renderer);
  if (size == 0.0f) size = 0.0001f;
  block.frequency = 1.0f / size;
}

float TexStucco::patternValue(const Vector &uvw, const Vector &fp, int) const {
  const float w = std::max(std::max(std::fabs(fp.x), std::fabs(fp.y)), std::fabs(fp.z)) / size;
  const float t = 0.4f * float(noise(block, uvw.x, uvw.y, uvw.z)) + 0.5f;
  if (threshold > t) return 0.0f;
  const float d = (t - threshold) / (0.5f * w + thickness);
  // Pieces of matching slope at 0.2 (0.125) and 0.8 (0.875).
  if (d >= 1.0f) return 1.0f;
  if (d < 0.2f) return 3.125f * d * d;
  if (d < 0.8f) return (d - 0.2f + d) * 0.625f;
  return 1.0f - 3.125f * (1.0f - d) * (1.0f - d);
}

} // namespace LumoTextures
