// The marble pattern.
#include "plugins/textures/TexMax/tex_marble_max.h"

#include <cmath>

#include "plugins/textures/base/float_to_int.h"

namespace LumoTextures {

// frameBegin replaces a zero size before patternValue divides by it. patternValue adds noise to
// the scaled x to get the band coordinate f, and the remainder of its whole part modulo 17 picks
// the shade.
void TexMarbleMax::params(LumoSDK::Params<TexMarbleMax> p) {
  using T = TexMarbleMax;
  Blending_Texture::params(p);
  addSize(p, 70.0f);
  p.add("vein_width", &T::veinWidth, 0.02f, "Vein width");
}

void TexMarbleMax::frameBegin(LumoRenderer *renderer) {
  Blending_Texture::frameBegin(renderer);
  if (size == 0.0f) size = 1.0f;
  block.frequency = 1.0f;
}

float TexMarbleMax::patternValue(const Vector &uvw, const Vector &, int) const {
  const Vector p = uvw * (500.0f / size);
  const float f = (10000.0f + p.x) * veinWidth + 7.0f * float(noise(block, p.x / 100.0f, p.y / 200.0f, p.z / 200.0f));
  const int64_t i = truncToInt64(f);
  // The remainder keeps the sign of i: below the first period every band is
  // the light one.
  const int64_t m = i % 17;
  if (m < 4) return 0.2f * float(noise(block, p.x / 70.0f, p.y / 50.0f, p.z / 50.0f)) + 0.7f;
  const float dark = float(noise(block, p.x / 100.0f, p.y / 100.0f, p.x / 100.0f));
  if (m >= 9 && m < 12) return 0.2f * (dark + 1.0f);
  // r is the position inside the period: f = 200.5 gives i = 200, m = 13 and r = 13.5, so d is
  // about 0.46. d reaches 1 at r = 4 and r = 17, where 0.4 + 0.3 · d meets the light band's 0.7.
  const float r = f - float(i - m);
  const float d = std::fabs(r - 10.5f) * 0.1538462f;
  return 0.2f * dark + 0.4f + 0.3f * d;
}

} // namespace LumoTextures
