// The scalar of each two-colour pattern and the blend it drives.
#include "plugins/textures/TexXSI/xsi_blend_patterns.h"

#include <algorithm>
#include <cmath>

#include "lumo/lumo_context.h"
#include "lumo/parameter_list.h"
#include "plugins/textures/TexXSI/xsi_noise.h"

namespace LumoTextures {

namespace {

// Four textures of the same shape: each evalColorUVW fetches two colours and works out a scalar
// from the shaded point that drives xsiBlend. Rock and snow take the scalar from value noise, snow
// together with the normal, vein from summed Perlin octaves and ripple from two cosines of the
// distance to its origin. Rock also divides by a cell size derived in frameBegin, which must run
// before an evaluation can see the current grain size.
const AColor blendBlack(0.0f, 0.0f, 0.0f, 1.0f);
const AColor blendWhite(1.0f, 1.0f, 1.0f, 1.0f);
const AColor snowBlue(0.0f, 0.0f, 1.0f, 1.0f);

// 2π as the single-precision constant the wave is written with.
constexpr float rippleTwoPi = 6.2831854820251465f;

} // namespace

void TexXSIRock::params(LumoSDK::Params<TexXSIRock> p) {
  using T = TexXSIRock;
  MappedTexture::params(p, option3dMappingUnread);
  p.add("color1_tex", &T::color1);
  p.add("color2_tex", &T::color2);
  p.add("grain_size", &T::grainSize, 0.01f);
  p.add("diffusion", &T::diffusion, 1.0f);
  p.add("mix_ratio", &T::mixRatio, 0.5f);
}

void TexXSIRock::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  // The lower limit keeps the divisions in evalColorUVW away from 0; the default size of 0.01
  // gives cells of 0.002.
  grain = 0.2f * std::max(grainSize, 1e-9f);
}

AColor TexXSIRock::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor c1 = xsiColor({color1, blendBlack}, rc);
  const AColor c2 = xsiColor({color2, blendWhite}, rc);
  const float n = xsiValueNoise(uvw.x / grain, uvw.y / grain, uvw.z / grain);
  const float d = n - mixRatio;
  const float D = diffusion;
  float t;
  // For a positive D both branches tend to 0.5 at d = 0 and level off towards 1 and 0. With D = 1,
  // d = 0.5 gives 1 - 0.5 * 0.607 = 0.70.
  if (D != 0.0f) t = d > 0.0f ? 1.0f - 0.5f * std::exp(-d / D) : 0.5f * std::exp(d / D);
  else t = d > 0.0f ? 1.0f : 0.0f;
  return xsiBlend(c2, c1, t);
}

void TexXSIRock::colorBoundsUVW(AColor &min, AColor &max) {
  xsiInputBounds({{color1, blendBlack}, {color2, blendWhite}}, min, max);
}

void TexXSISnow::params(LumoSDK::Params<TexXSISnow> p) {
  using T = TexXSISnow;
  MappedTexture::params(p);
  p.add("snow_col", &T::snowColor);
  p.add("surface_col", &T::surfaceColor);
  p.add("threshold", &T::threshold, 0.9f);
  p.add("depth_decay", &T::depthDecay, 5.0f);
  p.add("thickness", &T::thickness, 0.7f);
  p.add("randomness", &T::randomness, 0.5f);
  p.add("rand_freq", &T::randFreq, 15.0f);
}

AColor TexXSISnow::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor S = xsiColor({snowColor, snowBlue}, rc);
  const AColor F = xsiColor({surfaceColor, blendWhite}, rc);
  float e = rc.normal.y;
  if (randomness != 0.0f) {
    const float k = 7.0f * randFreq;
    e = e - xsiValueNoise(uvw.x * k, uvw.y * k, uvw.z * k) * randomness;
  }
  // Cover starts where e exceeds 1 - threshold. With the default threshold, decay and thickness, e
  // = 0.2 gives h = 0.1 and g = 0.5 * 0.7 = 0.35, and from e = 0.3 on g stays at 0.7.
  const float h = e - 1.0f + threshold;
  const float g = h <= 0.0f ? 0.0f : std::min(1.0f, h * depthDecay) * thickness;
  return xsiBlend(S, F, g);
}

void TexXSISnow::colorBoundsUVW(AColor &min, AColor &max) {
  xsiInputBounds({{snowColor, snowBlue}, {surfaceColor, blendWhite}}, min, max);
}

void TexXSIVein::params(LumoSDK::Params<TexXSIVein> p) {
  using T = TexXSIVein;
  MappedTexture::params(p, option3dMappingUnread);
  p.add("color1", &T::color1);
  p.add("color2", &T::color2);
  p.add("complexity", &T::complexity, 2.0f);
  p.add("thickness", &T::thickness, 0.5f);
  p.add("falloff", &T::falloff, 0.5f);
  p.add("sharpness", &T::sharpness, 0.5f);
  p.add("intensity", &T::intensity, 1.0f);
  p.add("time", &T::time, 0.0f);
}

int TexXSIVein::octaveCount() const {
  // Written as a negation so that NaN also ends here and is not converted to int.
  if (!(complexity >= 1.0f)) return 0;
  return complexity >= float(maxOctaves) ? maxOctaves : int(complexity);
}

AColor TexXSIVein::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor c1 = xsiColor({color1, blendBlack}, rc);
  const AColor c2 = xsiColor({color2, blendWhite}, rc);
  const int octaves = octaveCount();
  const AColor M = xsiBlend(c2, c1, intensity);
  if (octaves <= 0) return M;
  const double px = uvw.x / 0.08f, py = uvw.y / 0.08f, pz = uvw.z / 0.08f;
  double sum = 0.0, wsum = 0.0, f = 1.0;
  for (int k = 0; k < octaves; k++) {
    sum += perlin(block, px * f, py * f, pz * f);
    wsum += 1.0;
    f *= 2.0;
  }
  const float m = float(sum / wsum);
  const float w = (m + 1.0f) * 0.5f;
  const float C = 0.0008f * time + 0.45f;
  const float lo = C - 0.1f * thickness, hi = C + 0.1f * thickness;
  if (lo <= w && w <= hi) return M;
  const float D = falloff;
  const float I = w < lo ? (lo - w) / (lo * D + (1.0f - D) * (lo - w)) : (w - hi) / (hi * D + (1.0f - D) * (w - hi));
  return xsiBlend(xsiBlend(c1, M, I), c1, 1.0f - sharpness);
}

void TexXSIVein::colorBoundsUVW(AColor &min, AColor &max) {
  xsiInputBounds({{color1, blendBlack}, {color2, blendWhite}}, min, max);
}

void TexXSIRipple::params(LumoSDK::Params<TexXSIRipple> p) {
  using T = TexXSIRipple;
  MappedTexture::params(p, option3dMappingUnread);
  p.add("color1", &T::color1);
  p.add("color2", &T::color2);
  p.add("Amplitude", &T::amplitude, 1.0f);
  p.add("Origin", &T::origin, Vector(-1.0f, -1.0f, 0.0f));
  p.add("Time", &T::time, 1.0f);
  p.add("Frequency", &T::frequency, 10.0f);
  p.add("Decay", &T::decay, 0.0f);
  p.add("Group_Velocity", &T::groupVelocity, 0.0f);
  p.add("Phase_Velocity", &T::phaseVelocity, 0.0f);
  p.add("Spread_Start", &T::spreadStart, 1.0f);
  p.add("Spread_Rate", &T::spreadRate, 0.0f);
}

AColor TexXSIRipple::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor c1 = xsiColor({color1, blendWhite}, rc);
  const AColor c2 = xsiColor({color2, blendBlack}, rc);
  const float T = time, A = amplitude;
  float v = 0.0f;
  if (T > 0.0f && A != 0.0f) {
    const float dx = uvw.x - origin.x, dy = uvw.y - origin.y;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float W = spreadRate * T + spreadStart;
    const float R = groupVelocity * T;
    if (W > 0.0f && R - 0.5f * W < r && r < R + 0.5f * W) {
      // At the packet's edges, W / 2 from R, the cosine is -1 and the weight 0.5 * envelope + 0.5
      // is 0, so the wave fades out without a step.
      const float envelope = float(std::cos(double(rippleTwoPi / W * (r - R))));
      const float wave = float(std::cos(double(rippleTwoPi * ((r - T) * frequency + r - phaseVelocity * T))));
      // The packet loses height as it widens, as it travels and with time; at T = 1 with the
      // default spread, velocity and decay all three factors are 1.
      v = (0.5f * envelope + 0.5f) * wave * (A * spreadStart / W) / (R + 1.0f) * std::exp(-decay * T);
    }
  }
  const float k = std::clamp(0.5f + v, 0.0f, 1.0f);
  return xsiBlend(c2, c1, k);
}

void TexXSIRipple::colorBoundsUVW(AColor &min, AColor &max) {
  // color1 falls back to white here, unlike in rock and vein, and the pairs must match those in
  // evalColorUVW.
  xsiInputBounds({{color1, blendWhite}, {color2, blendBlack}}, min, max);
}

} // namespace LumoTextures
