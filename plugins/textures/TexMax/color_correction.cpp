// Channel rewiring, the HSL round trip with its saturation, hue shift and
// tint, then contrast, brightness and the power, none of them clamped.
#include "plugins/textures/TexMax/color_correction.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

namespace {

const char *const rewireHelp =
    "0-red, 1-green, 2-blue, 3-alpha, 4-redinv, 5-greeninv, 6-blueinv, 7-alphainv, 8-monochrome, 9-One, 10-Zero";

constexpr float third = 0.333333343f;
constexpr float sixth = 0.166666672f;
constexpr float twoThirds = 0.666666687f;

// Any code outside 0 to 9 falls to the default and gives 0, so 10 needs no case. Nothing is
// clamped: code 4 turns a red of 0.25 into 0.75 and a red of 1.5 into -0.5.
float rewired(const AColor &s, int code) {
  switch (code) {
  case 0: return s.color.r;
  case 1: return s.color.g;
  case 2: return s.color.b;
  case 3: return s.alpha;
  case 4: return 1.0f - s.color.r;
  case 5: return 1.0f - s.color.g;
  case 6: return 1.0f - s.color.b;
  case 7: return 1.0f - s.alpha;
  case 8: return (s.color.r + s.color.g + s.color.b) / 3.0f;
  case 9: return 1.0f;
  default: return 0.0f;
  }
}

// The hue of a colour whose largest channel is mx and spread d (not 0).
float hueOf(float r, float g, float b, float mx, float d) {
  // The exact comparisons hold because mx is a copy of one of the channels. Each case starts from
  // the sector of its largest channel, so (0.2, 0.4, 0.8) gives 4 - 0.2 / 0.6 = 3.667, or 220
  // degrees. Only the red case can go negative: (1, 0, 0.5) gives -30, which becomes 330.
  float h;
  if (r == mx) h = (g - b) / d;
  else if (g == mx) h = 2.0f + (b - r) / d;
  else h = 4.0f + (r - g) / d;
  h *= 60.0f;
  return h < 0.0f ? h + 360.0f : h;
}

// t is a hue in turns and is moved by one turn at most, which suffices for t in [-1, 2]. With p =
// 0.2, q = 0.6 and t = 1/12 the rising ramp gives 0.2 + 0.4 * 0.5 = 0.4.
float hslChannel(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < sixth) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < twoThirds) return p + (q - p) * 6.0f * (twoThirds - t);
  return p;
}

} // namespace

float colorHue(float r, float g, float b) {
  const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  return mx == mn ? 0.0f : hueOf(r, g, b, mx, mx - mn);
}

void ColorCorrection::params(LumoSDK::Params<ColorCorrection> p) {
  using T = ColorCorrection;
  // Read only when no texture_map is set.
  p.add("source_color", &T::sourceColor, AColor(0.0f, 0.0f, 0.0f, 0.0f), "Source color");
  p.add("texture_map", &T::textureMap, "The texture being color corrected");
  p.add("rewire_red", &T::rewireRed, 0, rewireHelp);
  p.add("rewire_green", &T::rewireGreen, 1, rewireHelp);
  p.add("rewire_blue", &T::rewireBlue, 2, rewireHelp);
  p.add("rewire_alpha", &T::rewireAlpha, 3, rewireHelp);
  p.add("hue_shift", &T::hueShift, 0.0f, "default = 0");
  p.add("saturation", &T::saturation, 1.0f, "default = 1");
  p.add("hue_tint", &T::hueTint, AColor(0.0f, 0.0f, 0.0f, 0.0f), "Hue tint");
  p.add("tint_strength", &T::tintStrength, 0.0f, "default = 0");
  p.add("brightness", &T::brightness, 0.0f, "default = 0.0 - value is added to the texture brightness");
  p.add("contrast", &T::contrast, 1.0f, "default = 1.0f");
  p.add("gamma", &T::gamma, 1.0f, "Preprocess gamma");
}

void ColorCorrection::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // Derived once per frame for correct() to read. A grey tint has hue 0, the same as red, and
  // tint_strength still pulls towards it.
  tintHue = colorHue(hueTint.color.r, hueTint.color.g, hueTint.color.b);
}

AColor ColorCorrection::correct(const AColor &s) const {
  const float r = rewired(s, rewireRed), g = rewired(s, rewireGreen), b = rewired(s, rewireBlue);
  const float a = rewired(s, rewireAlpha);
  const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  const float L = (mx + mn) * 0.5f;
  float H = 0.0f, S = 0.0f;
  // A lightness of exactly 0 or 1 with channels apart needs channels
  // outside [0, 1]; such a colour keeps no saturation instead of dividing
  // by zero.
  if (mx != mn && L != 0.0f && L != 1.0f) {
    const float d = mx - mn;
    // For (0.8, 0.4, 0.2) L is 0.5 and d is 0.6, so S is 0.6 and H is 20. Further down q becomes
    // 0.8 and p 0.2, and with neutral settings hslChannel gives the three channels back.
    S = L <= 0.5f ? d / (2.0f * L) : d / (2.0f - 2.0f * L);
    H = hueOf(r, g, b, mx, d);
  } else if (mx != mn) {
    // S stays 0 here, so p and q both equal L and this hue does not show in the result.
    H = hueOf(r, g, b, mx, mx - mn);
  }
  // The cap is on the upper side only: a saturation above 1 leaves S as it was.
  S *= std::min(saturation, 1.0f);
  // Degrees blend as plain numbers: 350 and 10 at one half give 180.
  H = (H + hueShift) * (1.0f - tintStrength) + tintHue * tintStrength;
  const float q = L < 0.5f ? L * (1.0f + S) : L + S - L * S;
  const float p = 2.0f * L - q;
  const float h = H / 360.0f;
  float out[3] = {hslChannel(p, q, h + third), hslChannel(p, q, h), hslChannel(p, q, h - third)};
  for (float &x : out) {
    // Contrast pivots on 0.5: at contrast 2, 0.8 becomes 1.1 and 0.5 stays. Brightness is added
    // before the power, so the power acts on it too.
    x = (x - 0.5f) * contrast + 0.5f;
    x += brightness;
    x = powf(x, gamma);
  }
  // Alpha is only rewired; contrast, brightness and the power do not touch it.
  return AColor(out[0], out[1], out[2], a);
}

AColor ColorCorrection::getTexColor(const LumoContext &rc) {
  return correct(textureMap ? textureMap->getTexColor(rc) : sourceColor);
}

void ColorCorrection::getTexColorBounds(AColor &min, AColor &max) {
  min = AColor(-1e18f, -1e18f, -1e18f, -1e18f);
  max = AColor(1e18f, 1e18f, 1e18f, 1e18f);
}

Vector ColorCorrection::getTexColorBumpGradient(const LumoContext &rc) {
  // The texture's own gradient, with no part of the correction applied to it. Without a texture
  // the colour is constant, hence zero.
  return textureMap ? textureMap->getTexColorBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f);
}

} // namespace LumoTextures
