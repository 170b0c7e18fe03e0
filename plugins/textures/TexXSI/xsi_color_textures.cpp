// The colour utilities' transforms and bounds. The colour correction works
// in HLS with the achromatic hue -1, which a hue shift carries along like
// any other hue.
#include "plugins/textures/TexXSI/xsi_color_textures.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

namespace {

// 1e-5 and 0.99999 as single-precision constants.
constexpr float contrastLow = 9.999999747378752e-06f;
constexpr float contrastHigh = 0.9999899864196777f;

// The curve fixes 0, 0.5 and 1 and bends the halves in opposite directions. G = 0 returns x
// unchanged; G = 2 takes 0.25 to 0.25 / 2 = 0.125 and 0.75 to (-1 - 0.75) / -2 = 0.875, which
// steepens the middle.
float schlickGain(float x, float G) {
  const float e = G * (1.0f - 2.0f * x);
  return x < 0.5f ? x / (e + 1.0f) : (e - x) / (e - 1.0f);
}

// The hue is in degrees from 0 up to 360, or -1 for a grey; lightness and saturation lie in 0 to 1
// when the channels do.
struct Hls {
  float h, l, s;
};

Hls toHls(float r, float g, float b) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hls out{-1.0f, (mx + mn) / 2.0f, 0.0f};
  // Equal channels have no hue, and leaving here keeps d = 0 out of the divisions below.
  if (mx == mn) return out;
  const float d = mx - mn;
  out.s = out.l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
  // The largest channel picks the sector and the other two the position in it. On a tie red wins
  // before green: (1, 1, 0) gives (1 - 0) / 1 = 1, so 60 degrees.
  float h = r == mx ? (g - b) / d : g == mx ? 2.0f + (b - r) / d : 4.0f + (r - g) / d;
  h *= 60.0f;
  // The red sector reaches below zero: (1, 0, 1) gives -60, which becomes 300.
  if (h < 0.0f) h += 360.0f;
  out.h = h;
  return out;
}

// One channel as a function of hue: it climbs from m1 to m2 over 60 degrees, holds m2 up to 180,
// falls back by 240 and stays at m1 for the rest of the circle.
float hlsValue(float m1, float m2, float h) {
  if (h >= 360.0f) h -= 360.0f * std::floor(h / 360.0f);
  // The callers shift the hue by 120 degrees either way, so h can leave the circle: -120 gains one
  // turn and becomes 240.
  if (h < 0.0f) h += 360.0f * std::ceil(-h / 360.0f);
  // A tiny negative h plus 360 rounds to exactly 360 in single precision, hence this second test.
  if (h >= 360.0f) h = 0.0f;
  if (h < 60.0f) return m1 + (m2 - m1) * h / 60.0f;
  if (h < 180.0f) return m2;
  if (h < 240.0f) return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
  return m1;
}

// The unconnected input of the corrections.
const AColor opaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);

AColor inputOr(TextureInterface *t, const LumoContext &rc, const AColor &unset) {
  return t ? t->getTexColor(rc) : unset;
}

// The hull of f over the input's bounds; the unit range without an input.
template <class F> void transformedBounds(TextureInterface *t, AColor &min, AColor &max, F f) {
  if (!t) {
    min = AColor(0.0f, 0.0f, 0.0f, 0.0f);
    max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
    return;
  }
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  // f is evaluated at the two end colours only. An inverting f swaps their order, so the channels
  // are sorted again: 0.2 and 0.7 become 0.8 and 0.3, stored as min 0.3 and max 0.8.
  const AColor a = f(lo), b = f(hi);
  min = channelMin(a, b);
  max = channelMax(a, b);
}

} // namespace

void TexXSIColorCorrection::params(LumoSDK::Params<TexXSIColorCorrection> p) {
  using T = TexXSIColorCorrection;
  CommonTexture::params(p);
  // A texture input is bound without a default, so the evaluations test the pointer before using
  // it.
  p.add("xsi_color", &T::color, "Input texture");
  p.add("gamma", &T::gamma, 1.0f,
        "Used to compensate for non-linearity in displays. Often used as a general brightness control.");
  p.add("contrast", &T::contrast, 0.5f,
        "Increases and decreases the contrast levels between light and dark colors. 0.5 = no change in contrast");
  p.add("hue", &T::hue, 0.0f,
        "Controls a 360 degrees hue shift through the HLS color space spectrum without modifying the intensity or "
        "saturation of the color");
  p.add("saturation", &T::saturation, 0.0f,
        "Adjusts the saturation, or amount of <pigment> in a color. A value of 1 results in no white and all color; "
        "a value of 0 results in no color, just white light");
  p.add("level", &T::level, 0.0f, "Adjusts the level or luminance of a color. Similar to intensity or brightness");
}

// The order matters: gamma and contrast act on each channel alone, and the hue, saturation and
// level shifts then work on their result.
AColor TexXSIColorCorrection::correct(const AColor &in) const {
  float c[3] = {in.color.r, in.color.g, in.color.b};
  const float g = std::clamp(gamma, 0.001f, 20.0f);
  // The absolute value keeps pow defined for negative channels; at gamma 1 the loop is skipped and
  // they keep their sign. Gamma 2 takes 0.25 to 0.5.
  if (g != 1.0f)
    for (float &x : c) x = std::pow(std::fabs(x), 1.0f / g);
  // The clamp keeps k off 0 and 1, so 1 / k stays finite at contrast 1. Contrast 0.5 gives k = 0.5
  // and G = 0, the identity; 0.75 gives k = 0.25 and G = 2.
  const float k = std::clamp(1.0f - contrast, contrastLow, contrastHigh);
  const float G = 1.0f / k - 2.0f;
  for (float &x : c) x = schlickGain(x, G);

  Hls hls = toHls(c[0], c[1], c[2]);
  float h = hls.h + hue;
  // One turn is enough for shifts within 360 degrees, and hlsValue wraps what a larger one leaves.
  // A grey's -1 with no shift becomes 359 here, so added saturation tints it near red.
  if (h < 0.0f) h += 360.0f;
  if (h > 360.0f) h -= 360.0f;
  // Saturation and level are offsets, so 0 keeps the input's value.
  const float s = std::clamp(hls.s + saturation, 0.0f, 1.0f);
  const float l = std::clamp(hls.l + level, 0.0f, 1.0f);
  if (s == 0.0f || h == -1.0f) return AColor(l, l, l, in.alpha);
  // m2 is the largest channel and m1 the smallest, with 2l as their sum: l = 0.75 and s = 0.5 give
  // 0.875 and 0.625.
  const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  // Red reads the curve 120 degrees ahead and blue 120 behind. At hue 0 red lands on the plateau
  // at 120, while green at 0 and blue at 240 give m1.
  return AColor(hlsValue(m1, m2, h + 120.0f), hlsValue(m1, m2, h), hlsValue(m1, m2, h - 120.0f), in.alpha);
}

AColor TexXSIColorCorrection::evalColor(const LumoContext &rc, bool &) {
  // Without an input, black itself is corrected, so a level of 0.3 alone yields a grey of 0.3.
  return correct(inputOr(color, rc, opaqueBlack));
}

void TexXSIColorCorrection::evalColorBounds(AColor &min, AColor &max) {
  transformedBounds(color, min, max, [this](const AColor &c) { return correct(c); });
}

void TexXSIColorMix::params(LumoSDK::Params<TexXSIColorMix> p) {
  using T = TexXSIColorMix;
  CommonTexture::params(p);
  p.add("xsi_color", &T::color, "Color or Texture");
  p.add("xsi_scale", &T::scale, 1.0f, "Scale color parameter");
  p.add("use_alpha", &T::useAlpha, false, "Use alpha of the texture as return greyscale value");
  p.add("xsi_invert", &T::invertColor, false, "Invert");
  p.add("fix_alpha_to_1", &T::fixAlpha, false, "Make result alpha 1");
}

AColor TexXSIColorMix::mix(const AColor &in) const {
  AColor c = in;
  if (invertColor) {
    // Channels above 1 would turn negative when inverted, so they stop at 0.
    for (int k = 0; k < 3; k++) c.color[k] = std::max(0.0f, 1.0f - c.color[k]);
    c.alpha = std::max(0.0f, 1.0f - c.alpha);
  }
  // The grey comes from the input's alpha, which the inversion above has not touched.
  if (useAlpha) c.color = LUtils::Color(in.alpha, in.alpha, in.alpha);
  c = c * scale;
  // The scale also multiplies alpha, so it is forced to 1 only afterwards; otherwise a scale of
  // 0.5 would leave 0.5.
  if (fixAlpha) c.alpha = 1.0f;
  return c;
}

AColor TexXSIColorMix::evalColor(const LumoContext &rc, bool &) { return mix(inputOr(color, rc, opaqueBlack)); }

void TexXSIColorMix::evalColorBounds(AColor &min, AColor &max) {
  transformedBounds(color, min, max, [this](const AColor &c) { return mix(c); });
}

void TexXSIIntensity::params(LumoSDK::Params<TexXSIIntensity> p) {
  using T = TexXSIIntensity;
  CommonTexture::params(p);
  p.add("xsi_color", &T::color, "Color or Texture");
  p.add("factor", &T::factor, 1.0f, "multiply factor");
}

AColor TexXSIIntensity::evalColor(const LumoContext &rc, bool &) {
  if (!color) return opaqueBlack;
  const AColor c = color->getTexColor(rc);
  // The weights are the Rec. 601 luma weights and sum to 1, so white gives exactly the factor, up
  // to rounding.
  const float v = (0.299f * c.color.r + 0.587f * c.color.g + 0.114f * c.color.b) * factor;
  return AColor(v, v, v, c.alpha);
}

void TexXSIIntensity::evalColorBounds(AColor &min, AColor &max) {
  min = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void TexXSIScalar2Color::params(LumoSDK::Params<TexXSIScalar2Color> p) {
  using T = TexXSIScalar2Color;
  MappedTexture::params(p);
  p.add("clr_txt", &T::color, "Scalar2Color will be calculated on the base of a color or float texture");
  p.add("float_txt", &T::scalar,
        "Specifies the input scalar value (value between 0 and 1) to be copied to RGB channels");
  p.add("alpha", &T::alpha, 1.0f, "Specifies the input scalar value to be copied to the alpha channel of the output");
}

// A connected colour takes precedence over the scalar, and the alpha parameter replaces the alpha
// of either.
AColor TexXSIScalar2Color::evalColorUVW(const LumoContext &rc, const Vector &) {
  if (color) {
    AColor c = color->getTexColor(rc);
    c.alpha = alpha;
    return c;
  }
  const float f = scalar ? scalar->getTexFloat(rc) : 0.0f;
  return AColor(f, f, f, alpha);
}

void TexXSIScalar2Color::colorBoundsUVW(AColor &min, AColor &max) {
  if (color) {
    color->getTexColorBounds(min, max);
  } else {
    // Without a scalar both ends stay 0, matching the 0 that the evaluation uses.
    float lo = 0.0f, hi = 0.0f;
    if (scalar) scalar->getTexFloatBounds(lo, hi);
    min = AColor(lo, lo, lo, 0.0f);
    max = AColor(hi, hi, hi, 0.0f);
  }
  // Alpha is constant over the texture, so it overwrites both ends, including what the colour
  // input reported.
  min.alpha = max.alpha = alpha;
}

} // namespace LumoTextures
