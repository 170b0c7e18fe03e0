// The three-colour gradient: position, noise octaves with a partial last
// one, the smoothed thresholds, the blend of the two inputs around the
// position and the bump rule of textured inputs.
#include "plugins/textures/TexMax/tex_gradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

namespace {

// Places a uv point on a scale from 0 to 1 and mixes the two colour inputs whose stretch holds it,
// color3 at 0, color2 at the middle and color1 at 1. frameBegin must run before any evaluation,
// since it rewrites the noise fields in place. position takes v or the distance from the centre
// and adds noiseValue, and range turns the result into an input pair and a weight. evalColorUVW
// and gradientUVW both go through these two, so colour and bump agree on the pair.
const AColor gradientBlack(0.0f, 0.0f, 0.0f, 1.0f);
const AColor gradientWhite(1.0f, 1.0f, 1.0f, 1.0f);
const AColor gradientGrey(0.5f, 0.5f, 0.5f, 1.0f);

// Rises from 0 to 1 with zero slope at both ends, so the smoothed zones join the flat parts
// without a crease.
float gradientSmooth(float y) { return y * y * (3.0f - 2.0f * y); }

// Octaves beyond this weigh below 2^-32.
constexpr float maxGradientOctaves = 32.0f;

} // namespace

void TexGradient::params(LumoSDK::Params<TexGradient> p) {
  using T = TexGradient;
  MappedTexture::params(p);
  p.add("color1", &T::color1, gradientBlack, "First color");
  p.add("color2", &T::color2, gradientGrey, "Middle color");
  p.add("color3", &T::color3, gradientWhite, "End color");
  p.add("has_textures", &T::hasTextures, false,
        "This affects bump mapping, following a peculiarity in the 3ds Max implementation");
  p.add("middle", &T::middle, 0.5f, "Middle color position");
  p.add("type", &T::type, 0, "Gradient type (0 - linear, 1 - radial)");
  p.add("noise_amount", &T::noiseAmount, 0.0f, "Noise amount");
  p.add("noise_size", &T::noiseSize, 1.0f, "Noise size");
  p.add("noise_type", &T::noiseType, 0, "Noise type (0 - regular, 1 - fractal, 2 - turbulence)");
  p.add("noise_iterations", &T::noiseIterations, 4.0f, "Noise iterations");
  p.add("noise_phase", &T::noisePhase, 0.0f, "Noise phase");
  p.add("noise_low", &T::noiseLow, 0.0f, "Noise low threshold");
  p.add("noise_high", &T::noiseHigh, 1.0f, "Noise high threshold");
  p.add("noise_smooth", &T::noiseSmooth, 0.0f, "Threshold smoothing");
}

void TexGradient::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  // Unset inputs have fallbacks of their own, not the listed defaults.
  dropDefaultInput(*this, "color1", color1);
  dropDefaultInput(*this, "color2", color2);
  dropDefaultInput(*this, "color3", color3);
  block.frequency = 1.0f;
  if (noiseLow > noiseHigh) std::swap(noiseLow, noiseHigh);
  // The size becomes a frequency, 20 for size 1; a size of 0 is kept, and all uv points then share
  // one noise sample.
  if (noiseSize != 0.0f) noiseSize = 20.0f / noiseSize;
  // Uses the ordered thresholds, so it must follow the swap: 0.2 and 0.8 with smoothing 0.5 give a
  // half-width of 0.15.
  noiseSmooth = (noiseHigh - noiseLow) * 0.5f * noiseSmooth;
}

float TexGradient::octaves(float x, float y, float z, bool turbulence) const {
  auto N = [&](float s) {
    const float n = float(perlin(block, double(s * x), double(s * y), double(s * z)));
    return turbulence ? std::fabs(n) : n;
  };
  // Works on a local copy, and the cap also guarantees an end: a huge float minus 1 can round back
  // to itself.
  float I = std::min(noiseIterations, maxGradientOctaves);
  if (!turbulence && I == 1.0f) return N(1.0f);
  float s = 1.0f, n = 0.0f;
  while (I >= 1.0f) {
    n += N(s) / s;
    I -= 1.0f;
    s *= 2.0f;
  }
  // The fractional rest fades in the next octave: 2.5 iterations add the third one, at frequency
  // 4, with weight 0.5 / 4 = 0.125. Changing the count thus gives no jump.
  if (I > 0.0f) n += I * N(s) / s;
  return n;
}

float TexGradient::noiseValue(float u, float v) const {
  const float F = noiseSize;
  const float x = u * F + 1.0f, y = v * F + 1.0f, z = noisePhase;
  float n;
  switch (noiseType) {
  case 0: n = float(perlin(block, double(x), double(y), double(z))); break;
  case 1: n = octaves(x, y, z, false); break;
  case 2: n = octaves(x, y, z, true); break;
  // An unknown type yields 0 but still passes through the thresholds below, which can move it.
  default: n = 0.0f; break;
  }
  if (noiseHigh > noiseLow) {
    const float lo = noiseLow, hi = noiseHigh, w = noiseSmooth;
    // The thresholds apply to noise moved from [-1, 1] to [0, 1].
    const float X = (n + 1.0f) * 0.5f;
    float t;
    if (X < lo - w) t = 0.0f;
    else if (X > hi + w) t = 1.0f;
    else if (X < lo + w) t = (X - lo) * gradientSmooth((X - (lo - w)) / (2.0f * w)) / (hi - lo);
    else if (X < hi - w) t = (X - lo) / (hi - lo);
    // Without smoothing X = hi lands here with no zone to smooth over: the
    // ramp's own end.
    else if (w == 0.0f) t = 1.0f;
    else {
      // Fades from the straight ramp to the constant 1 across the upper zone, e running from 0 to
      // 1; the lower zone fades in from 0 likewise.
      const float e = gradientSmooth((X - (hi - w)) / (2.0f * w));
      t = (X - lo) * (1.0f - e) / (hi - lo) + e;
    }
    // Squeezes the noise between the thresholds: with 0.2 and 0.8 unsmoothed, -1 comes back as
    // -0.6 while 0 stays 0.
    n = 2.0f * (lo * (1.0f - t) + hi * t) - 1.0f;
  }
  return n;
}

float TexGradient::position(float u, float v) const {
  float pos = v;
  if (type != 0) {
    const float du = u - 0.5f, dv = v - 0.5f;
    // The edge midpoints are at distance 0.5 and give 1; the corners would give 1.41 and are
    // capped.
    pos = std::min(1.0f, 2.0f * std::sqrt(du * du + dv * dv));
  }
  // Without noise a linear position is returned unclamped, so v outside [0, 1] reaches the caller
  // as it is.
  if (noiseAmount == 0.0f) return pos;
  pos += noiseAmount * noiseValue(u, v);
  return pos > 1.0f ? 1.0f : std::max(pos, 0.0f);
}

void TexGradient::range(float pos, float &t, TextureInterface *&lower, TextureInterface *&upper) const {
  if (pos < middle) {
    // With middle 0.5, position 0.25 is halfway from color3 to color2. A middle of 0 is never
    // divided by for positions from 0 up, because they take the other branch.
    t = pos / middle;
    lower = color3;
    upper = color2;
  } else {
    t = (pos - middle) / (1.0f - middle);
    lower = color2;
    upper = color1;
  }
}

AColor TexGradient::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const float pos = position(uvw.x, uvw.y);
  // Has to come before range: with middle at 1, a position of 1 would divide 0 by 0 there.
  if (pos == middle) return color2 ? color2->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
  float t;
  TextureInterface *L, *U;
  range(pos, t, L, U);
  // Near an end only one input is evaluated. The two tests also catch weights outside [0, 1] from
  // an unclamped position, so the final mix never extrapolates.
  if (t < 1e-6f) return L ? L->getTexColor(rc) : gradientBlack;
  if (t > 0.999999f) return U ? U->getTexColor(rc) : gradientWhite;
  const AColor cL = L ? L->getTexColor(rc) : gradientBlack;
  const AColor cU = U ? U->getTexColor(rc) : gradientWhite;
  return cL * (1.0f - t) + cU * t;
}

void TexGradient::colorBoundsUVW(AColor &min, AColor &max) {
  AColor lo = gradientWhite, hi = gradientWhite;
  unionBounds(color1, gradientBlack, color2, gradientGrey, min, max);
  if (color3) color3->getTexColorBounds(lo, hi);
  min = channelMin(min, lo);
  max = channelMax(max, hi);
}

Vector TexGradient::gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) {
  const Vector G = gradientByDifferences(rc, uvw, footprint) * 100.0f;
  if (!hasTextures) return G;
  float t;
  TextureInterface *L, *U;
  range(position(uvw.x, uvw.y), t, L, U);
  const Vector zero(0.0f, 0.0f, 0.0f);
  const float iL = L ? intensity(L->getTexColor(rc)) : 0.0f;
  const Vector gL = L ? L->getTexColorBumpGradient(rc) : zero;
  const float iU = U ? intensity(U->getTexColor(rc)) : 0.0f;
  const Vector gU = U ? U->getTexColorBumpGradient(rc) : zero;
  // The ramp's slope counts by the intensity step between the two inputs, and their own bump
  // gradients are mixed by the same weight: t = 0.25 takes three quarters of gL and one quarter of
  // gU. An unset input adds neither intensity nor gradient.
  return G * (iU - iL) + gL + (gU - gL) * t;
}

} // namespace LumoTextures
