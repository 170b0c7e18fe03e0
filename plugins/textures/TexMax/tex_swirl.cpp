// The swirl: the turned point, the octave sum along it and the clamped mix.
#include "plugins/textures/TexMax/tex_swirl.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

namespace {

// Octaves past this sample the noise where doubling has run the
// coordinates beyond single precision.
constexpr int maxSwirlOctaves = 128;

// The mix weight has no fixed range, so this is applied to each channel of the finished colour and
// not to the weight.
float swirlClamp(float x) { return x > 1.0f ? 1.0f : std::max(x, 0.0f); }

} // namespace

void TexSwirl::params(LumoSDK::Params<TexSwirl> p) {
  using T = TexSwirl;
  MappedTexture::params(p);
  p.add("color1", &T::color1, "First color");
  p.add("color2", &T::color2, "Second color");
  p.add("swirl_intensity", &T::swirlIntensity, 2.0f, "Swirl Intensity");
  p.add("color_contrast", &T::colorContrast, 0.4f, "Color Contrast");
  p.add("swirl_amount", &T::swirlAmount, 1.0f, "Swirl Amount");
  p.add("constant_detail", &T::constantDetail, 4, "Constant Detail");
  p.add("center_x", &T::centerX, -0.5f, "Center Position X");
  p.add("center_y", &T::centerY, -0.5f, "Center Position Y");
  p.add("random_seed", &T::randomSeed, 0.0f, "Random Seed");
  p.add("twist", &T::twist, 1.0f, "Twist");
}

void TexSwirl::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  // mixWeight doubles the coordinates itself from octave to octave, so the block adds no scaling
  // of its own.
  block.frequency = 1.0f;
}

float TexSwirl::mixWeight(float u, float v) const {
  // The centre is added, not subtracted: the default of -0.5 puts the centre of the swirl at uv
  // (0.5, 0.5).
  const float x = u + centerX, y = v + centerY;
  // With twist 1 a point at distance 0.5 turns by 2 pi times 0.25, a quarter turn, and one at
  // distance 1 by a full turn.
  const float a = (6.2831855f * twist) * (x * x + y * y);
  const float s = std::sin(a), c = std::cos(a);
  const float rx = x * c + y * s, ry = y * c - x * s;
  float sum = 0.0f, A = 1.0f;
  // The seed is the third noise coordinate, so another seed reads another slice of the noise. It
  // doubles with the other two.
  float q1 = ry, q2 = rx, q3 = randomSeed;
  const float octaves = float(std::min(constantDetail, maxSwirlOctaves));
  for (int i = 0; float(i) < octaves; i++) {
    // At the default contrast of 0.4 the four octaves weigh 1, 0.4, 0.16 and 0.064. With a detail
    // of 0 or less the loop does not run, and the weight is 0, which gives color1.
    sum += A * float(perlin(block, double(q1), double(q2), double(q3)));
    A *= colorContrast;
    q1 *= 2.0f;
    q2 *= 2.0f;
    q3 *= 2.0f;
  }
  return swirlAmount * swirlIntensity * sum;
}

AColor TexSwirl::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const float t = mixWeight(uvw.x, uvw.y);
  const AColor c1 = color1 ? color1->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 1.0f);
  const AColor c2 = color2 ? color2->getTexColor(rc) : AColor(1.0f, 1.0f, 1.0f, 1.0f);
  // A weight outside 0 to 1 extrapolates past the two colours: black and white at 1.5 give 1.5,
  // which the clamp below brings back to 1.
  const AColor m = c1 * (1.0f - t) + c2 * t;
  return AColor(swirlClamp(m.color.r), swirlClamp(m.color.g), swirlClamp(m.color.b), swirlClamp(m.alpha));
}

void TexSwirl::colorBoundsUVW(AColor &min, AColor &max) {
  min = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace LumoTextures
