// The colour-mapping types and the gamma and clamp steps that follow them.
#include "core/src/framebuffer/color_mapper.h"

#include <algorithm>
#include <cmath>

namespace LUtils {

namespace {

// Turns a rendered colour into its displayed one in three steps: the mapping type's curve, then
// gamma, then an upper clamp. ColorMapper::map runs them in that order, and mapType picks the
// curve, working on each component, on the intensity or on the HSV value. No step changes the
// mapper, so the result depends only on the input and the construction parameters.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float intensity(const Color &c) { return (c.r + c.g + c.b) / 3.0f; }

// Scales c so that its intensity becomes target; black stays black.
Color withIntensity(const Color &c, float target) {
  const float i = intensity(c);
  if (std::fabs(i) < 1e-12f) return Color(0.0f);
  const float k = target / i;
  return Color(c.r * k, c.g * k, c.b * k);
}

float gammaCurve(float v, float gamma) {
  // Zero, negative and NaN values pass unchanged, since the test is written as a negated
  // comparison. With gamma 2, 0.25 becomes 0.5.
  if (gamma <= 0.0f || gamma == 1.0f || !(v > 0.0f)) return v;
  return std::pow(v, 1.0f / gamma);
}

// Hue in degrees, saturation, value; hue 0 for greys.
void toHSV(const Color &c, float &h, float &s, float &v) {
  const float mx = std::max(c.r, std::max(c.g, c.b)), mn = std::min(c.r, std::min(c.g, c.b));
  const float d = mx - mn;
  v = mx;
  s = mx > 0.0f ? d / mx : 0.0f;
  h = 0.0f;
  if (d > 0.0f) {
    if (c.r == mx) h = 60.0f * ((c.g - c.b) / d);
    else if (c.g == mx) h = 60.0f * (2.0f + (c.b - c.r) / d);
    else h = 60.0f * (4.0f + (c.r - c.g) / d);
    if (h < 0.0f) h += 360.0f;
  }
}

Color fromHSV(float h, float s, float v) {
  if (s <= 0.0f) return Color(v);
  // The hue circle is cut into six sectors of 60 degrees, with f the position inside one. Hue 120
  // with s = v = 1 gives sector 2, f = 0, p = t = 0, hence pure green.
  const float hh = h / 60.0f;
  const float i = std::floor(hh), f = hh - i;
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (int(i)) {
  case 0: return Color(v, t, p);
  case 1: return Color(q, v, p);
  case 2: return Color(p, v, t);
  case 3: return Color(p, q, v);
  case 4: return Color(t, p, v);
  default: return Color(v, p, q);
  }
}

} // namespace

ColorMapper::ColorMapper(const LumoParams::ColorMapping &params, float darkMult, float brightMult)
    : params_(params), dark_(darkMult), bright_(brightMult) {}

bool ColorMapper::isIdentity() const {
  // Multipliers of 1 make linear a product with 1, and make Reinhard's blend return x itself; the
  // other curves still bend the value at 1.
  const bool typeIdentity =
      params_.adaptation_only || (dark_ == 1.0f && bright_ == 1.0f &&
                                  (params_.type == colorMappingLinear || params_.type == colorMappingReinhard));
  return typeIdentity && (params_.gamma == 1.0f || params_.gamma <= 0.0f) && !params_.clamp_output;
}

float ColorMapper::mult(float v) const { return dark_ + (bright_ - dark_) * clamp01(v); }

Color ColorMapper::mapType(const Color &c) const {
  auto expo = [this](float v) { return 1.0f - std::exp(-v * mult(v)); };
  // The gamma types use the dark multiplier as their exponent's reciprocal
  // and the bright multiplier as a gain.
  auto gam = [this](float v) { return bright_ * gammaCurve(v, dark_); };
  switch (params_.type) {
  case colorMappingExponential: return Color(expo(c.r), expo(c.g), expo(c.b));
  case colorMappingHSVExponential: {
    float h, s, v;
    toHSV(c, h, s, v);
    return fromHSV(h, s, expo(v));
  }
  case colorMappingIntensityExponential: return withIntensity(c, expo(intensity(c)));
  case colorMappingGamma: return Color(gam(c.r), gam(c.g), gam(c.b));
  case colorMappingIntensityGamma: return withIntensity(c, gam(intensity(c)));
  case colorMappingReinhard: {
    // The bright multiplier blends from the pure curve (0) to linear (1).
    auto rh = [this](float v) {
      // With dark 1 and v = 1 the curve gives 0.5; bright 0 keeps that, bright 0.5 gives 0.75 and
      // bright 1 gives 1. At x = -1 or below the curve is skipped, which avoids the division by
      // zero.
      const float x = v * dark_;
      const float curve = x > -1.0f ? x / (1.0f + x) : x;
      return curve + (x - curve) * bright_;
    };
    return Color(rh(c.r), rh(c.g), rh(c.b));
  }
  default: return Color(c.r * mult(c.r), c.g * mult(c.g), c.b * mult(c.b));
  }
}

Color ColorMapper::map(const Color &c) const {
  Color out = params_.adaptation_only ? c : mapType(c);
  out = Color(gammaCurve(out.r, params_.gamma), gammaCurve(out.g, params_.gamma), gammaCurve(out.b, params_.gamma));
  // The limit applies after gamma and only from above, so negative components stay negative.
  if (params_.clamp_output) {
    const float level = params_.clamp_level;
    out = Color(std::min(out.r, level), std::min(out.g, level), std::min(out.b, level));
  }
  return out;
}

} // namespace LUtils
