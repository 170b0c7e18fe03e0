// The gradient's ramp of sorted keys, its six shapes, the input pick and
// the bounds from the keys.
#include "plugins/textures/TexXSI/tex_xsi_gradient.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace LumoTextures {

namespace {

// 1e-4 as a single-precision constant: the least step from the input to
// the key above it.
constexpr float gradientInputStep = 9.999999747378752e-05f;
// Pi rounded to single precision, slightly above the true value, so the angle of shape 3 ends just
// under 1.
constexpr double gradientPi = 3.1415927410125732;

// t between p0 and p1, 0 where the two keys stand together.
float keyFraction(double g, double p0, double p1) { return p1 != p0 ? float((g - p0) / (p1 - p0)) : 0.0f; }

} // namespace

// Entry i of both tables belongs to the same key, color and pos number i + 1. Parameter
// registration and the ramp both index them, so the two orders must stay in step.
TextureInterface *TexXSIGradient::*const TexXSIGradient::colorMembers[keyCount] = {
    &TexXSIGradient::color1, &TexXSIGradient::color2, &TexXSIGradient::color3, &TexXSIGradient::color4,
    &TexXSIGradient::color5, &TexXSIGradient::color6, &TexXSIGradient::color7, &TexXSIGradient::color8};
float TexXSIGradient::*const TexXSIGradient::positionMembers[keyCount] = {
    &TexXSIGradient::pos1, &TexXSIGradient::pos2, &TexXSIGradient::pos3, &TexXSIGradient::pos4,
    &TexXSIGradient::pos5, &TexXSIGradient::pos6, &TexXSIGradient::pos7, &TexXSIGradient::pos8};

void TexXSIGradient::params(LumoSDK::Params<TexXSIGradient> p) {
  using T = TexXSIGradient;
  MappedTexture::params(p);
  for (int i = 0; i < keyCount; i++) p.add(("color" + std::to_string(i + 1)).c_str(), colorMembers[i]);
  // A position of -1 marks a key as unused in frameBegin. With the defaults only the first two
  // keys take part, at 0 and 1.
  for (int i = 0; i < keyCount; i++)
    p.add(("pos_color" + std::to_string(i + 1)).c_str(), positionMembers[i], i == 0 ? 0.0f : i == 1 ? 1.0f : -1.0f);
  p.add("gradient_type", &T::gradientType, 0,
        "Gradient type: 0 (Vertical), 1(Horizontal), 2(Radial Wave), 3(RadialRainbow), 4(DiagonalDown), "
        "5(DiagonalUp)");
  p.add("invert_direction", &T::invertDirection, false, LumoSDK::asOneValueList, "Inverts gradient directions if true");
  p.add("clip", &T::clip, false,
        "If true, the gradient ends at the edge of the outermost color. Otherwise the outermost color bleeds over "
        "the untextured portion of the object");
  p.add("alpha_output", &T::alphaOutput, false,
        "If true, copies the gradient\u2019s alpha channel into the RGB channels, creating a grayscale image.");
  p.add("alpha_factor", &T::alphaFactor,
        "Determines the factor by which the Alpha is multiplied when it is copied into the RGB channels");
  p.add("input", &T::input, -1.0f, "Especially for XSI Gradient Mixer, when input type is scalar");
}

double TexXSIGradient::shape(int type, double u, double v) {
  switch (type) {
  case 1: return u;
  // The factor 2 brings the corners of the unit square to 1: at (0, 0) the root is of 2 * 0.5. The
  // centre gives 0.
  case 2: return std::sqrt(2.0 * ((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)));
  case 3: {
    // Avoids dividing zero by zero at the centre; the rest of this row would come to 0.5 anyway,
    // as acos(0) is half of pi.
    if (v == 0.5) return 0.5;
    const double r = std::sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5));
    // The clamp keeps rounding from leaving the domain of acos, which would give no number. With u
    // = 0.5, v = 0 gives 0.
    return std::acos(std::clamp((0.5 - v) / r, -1.0, 1.0)) / gradientPi;
  }
  case 4: return (u + v) * 0.5;
  // Within the unit square the value is already 0 to 1; the absolute value acts only where v
  // exceeds 1 + u.
  case 5: return std::fabs((1.0 + u - v) * 0.5);
  default: return v;
  }
}

void TexXSIGradient::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  count = 0;
  for (int i = 0; i < keyCount; i++) {
    const float pos = this->*positionMembers[i];
    // A key with a position but no colour stays in the ramp and counts as zero in all channels, so
    // it still shapes the blend.
    if (pos != -1.0f) ramp[count++] = Key{pos, this->*colorMembers[i]};
  }
  // The interval search and the end tests in evalColorUVW need ascending positions: 0, 1, 0.5
  // becomes 0, 0.5, 1.
  for (int i = 0; i + 1 < count; i++)
    for (int j = i + 1; j < count; j++)
      if (ramp[i].position > ramp[j].position) std::swap(ramp[i], ramp[j]);

  inputMode = input != -1.0f;
  inputKey = 0;
  inputT = 0.0f;
  if (!inputMode) return;
  const float x = std::clamp(input, 0.0f, 1.0f);
  // Stands for the last key unless the loop finds one above x. With an empty ramp it is 0, which
  // keyColor answers with zero.
  inputKey = count;
  if (count <= 1) return;
  for (int k = 1; k < count; k++)
    if (ramp[k].position - x >= gradientInputStep) {
      // The pick lies between keys k - 1 and k. Keys at 0, 0.5 and 1 with x = 0.25 give k = 1 and
      // a fraction of 0.5; x = 1 finds no key above and keeps the last.
      inputKey = k;
      inputT = keyFraction(x, ramp[k - 1].position, ramp[k].position);
      break;
    }
}

AColor TexXSIGradient::keyColor(const LumoContext &rc, int k) const {
  // The range test also covers an empty ramp, where callers may ask for key 0 or key -1.
  if (k < 0 || k >= count || !ramp[k].color) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  return ramp[k].color->getTexColor(rc);
}

AColor TexXSIGradient::inputColor(const LumoContext &rc) const {
  if (inputKey == 0) return keyColor(rc, 0);
  if (inputKey >= count) return keyColor(rc, count - 1);
  return keyColor(rc, inputKey - 1) * (1.0f - inputT) + keyColor(rc, inputKey) * inputT;
}

AColor TexXSIGradient::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  if (inputMode) return inputColor(rc);
  const AColor none(0.0f, 0.0f, 0.0f, 0.0f);
  if (count == 0) return none;
  double g = shape(gradientType, uvw.x, uvw.y);
  // The value is mirrored before the lookup, so the keys keep their positions and the clip tests
  // see the inverted value.
  if (invertDirection) g = 1.0 - g;
  const int last = count - 1;
  if (g < ramp[0].position) return clip ? none : keyColor(rc, 0);
  if (g > ramp[last].position) return clip ? none : keyColor(rc, last);
  if (count == 1) return keyColor(rc, 0);
  int k = 0;
  // Searches from the top so that k is the highest lower key, and k + 1 still exists at the ramp's
  // end. Keys at 0, 0.5, 0.5 and 1 with g = 0.5 give k = 2, which makes a hard edge at the doubled
  // key.
  for (int i = last - 1; i >= 0; i--)
    if (g >= ramp[i].position) {
      k = i;
      break;
    }
  AColor c0 = keyColor(rc, k), c1 = keyColor(rc, k + 1);
  if (alphaOutput) {
    // Both ends of the interval turn grey before they are blended. An unconnected factor counts as
    // 1.
    const float a = alphaFactor ? alphaFactor->getTexFloat(rc) : 1.0f;
    const float a0 = c0.alpha * a, a1 = c1.alpha * a;
    c0 = AColor(a0, a0, a0, a0);
    c1 = AColor(a1, a1, a1, a1);
  }
  // Keys at 0.2 and 0.6 with g = 0.3 give t = 0.25, a quarter of the way to the upper key.
  const float t = keyFraction(g, ramp[k].position, ramp[k + 1].position);
  return c0 + (c1 - c0) * t;
}

void TexXSIGradient::colorBoundsUVW(AColor &min, AColor &max) {
  // Key bounds can only widen this starting range. It reads the ramp, so frameBegin must have run.
  min = AColor(0.0f, 0.0f, 0.0f, 1.0f);
  max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
  for (int k = 1; k < count; k++) {
    if (!ramp[k].color) continue;
    AColor lo, hi;
    ramp[k].color->getTexColorBounds(lo, hi);
    min = channelMin(min, lo);
    max = channelMax(max, hi);
  }
}

} // namespace LumoTextures
