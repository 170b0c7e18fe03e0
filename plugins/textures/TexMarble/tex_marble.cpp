// TexMarble: bands of a vein colour across a filler colour along v, bent by
// a sum of noise octaves; every input is a texture with a built-in fallback.
#include <algorithm>
#include <cmath>

#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/float_to_int.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/texture_input.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;
using LUtils::Color;

// Octaves beyond this cost time at frequencies (1.5^64 and up) far below
// any float coordinate's resolution, so a scene's depth cannot stall the
// render.
constexpr int marbleMaxOctaves = 64;
constexpr float marbleLacunarity = 1.5f;
// The band and fade profiles keep these rounded constants.
constexpr float marbleBandPi = 3.14159f;
constexpr float marbleHalfPi = 1.57079f;
// The filler's weight in a blend runs from 0 to 2.5 (1 + contrast overshoot
// of the fade, plus contrast - 0.5).
constexpr float marbleMaxFillerWeight = 2.5f;

class TexMarble : public MappedTexture {
public:
  explicit TexMarble(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexMarble> p) {
    using T = TexMarble;
    MappedTexture::params(p, option3dMapping | optionWrap);
    p.add("filler_color_tex", &T::fillerColorTex);
    p.add("vein_color_tex", &T::veinColorTex);
    p.add("vein_width", &T::veinWidth);
    p.add("diffusion", &T::diffusion);
    p.add("contrast", &T::contrast);
    p.add("amplitude", &T::amplitude);
    p.add("ratio", &T::ratio);
    p.add("ripples", &T::ripples);
    p.add("depth_min", &T::depthMin);
    p.add("depth_max", &T::depthMax);
  }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    const AColor filler = inputOr(fillerColorTex, rc, fillerDefault);
    const AColor vein = inputOr(veinColorTex, rc, veinDefault);
    float width = std::clamp(inputOr(veinWidth, rc, 0.1f), 0.0f, 1.0f);
    if (std::fabs(width - 1.0f) < 1e-5f) width = 0.99999f;
    float diff = inputOr(diffusion, rc, 0.5f);
    const float con = std::clamp(inputOr(contrast, rc, 0.5f), 0.0f, 1.0f);
    if (std::fabs(diff) < 1e-5f) diff = 1e-5f;
    const float amp = inputOr(amplitude, rc, 1.5f);
    const float n = amp > 1e-5f ? turbulence(rc, uvw) : 0.0f;
    const float t = uvw.y + 3.0f * amp * n;
    const float s = std::sin(float(double(t) - std::floor(double(t))) * marbleBandPi);
    if (s < width) return vein;
    const float d = (s - width) / (1.0f - width);
    if (d >= 4.0f * diff) return filler;
    const float g = std::sin(d / diff * 0.25f * marbleHalfPi) * (1.0f + con);
    // The vein's weight is 1 minus the filler's in both forms.
    return lerpColor(vein, filler, con < 0.5f ? g : g - 0.5f + con);
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  // Every blend vein·(1 - w) + filler·w with w in [0, 2.5], the contrast
  // overshoot included: per channel the extremes sit at the corners.
  void colorBoundsUVW(AColor &min, AColor &max) override {
    AColor f0 = fillerDefault, f1 = f0, v0 = veinDefault, v1 = v0;
    if (fillerColorTex) fillerColorTex->getTexColorBounds(f0, f1);
    if (veinColorTex) veinColorTex->getTexColorBounds(v0, v1);
    lerpBounds(v0, v1, f0, f1, 0.0f, marbleMaxFillerWeight, min, max);
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp);
  }

private:

  // The mean of the signed octaves; no octave (a depth of 0 or less) leaves
  // the plain bands.
  float turbulence(const LumoContext &rc, const Vector &uvw) const {
    const float dmin = inputOr(depthMin, rc, 0.0f), dmax = inputOr(depthMax, rc, 20.0f);
    const float r = inputOr(ratio, rc, 0.707f);
    const Color scale = ripples ? ripples->getTexColor(rc).color : Color(1.0f, 1.0f, 1.0f);
    const int octaves = int(std::min<int64_t>(truncToInt64(double((dmin + dmax) * 0.5f)), marbleMaxOctaves));
    if (octaves <= 0) return 0.0f;
    NoiseParams block;
    block.word1 = r;
    block.word2 = marbleLacunarity;
    block.word5 = float(octaves);
    const double x = double(uvw.x) * 0.5 * scale.r, y = 0.5 * double(uvw.y) * scale.g,
                 z = double(uvw.z) * 0.5 * scale.b;
    double f = 1.0, a = 1.0, sum = 0.0, total = 0.0;
    for (int i = 0; i < octaves; i++) {
      sum += a * perlin(block, x * f, y * f, z * f);
      total += a;
      f *= marbleLacunarity;
      a *= r;
    }
    return float(sum / total);
  }

  const AColor fillerDefault{1.0f, 1.0f, 1.0f, 1.0f};
  const AColor veinDefault{0.3f, 0.0f, 0.0f, 1.0f};
  TextureInterface *fillerColorTex;
  TextureInterface *veinColorTex;
  TextureFloatInterface *veinWidth;
  TextureFloatInterface *diffusion;
  TextureFloatInterface *contrast;
  TextureFloatInterface *amplitude;
  TextureFloatInterface *ratio;
  TextureInterface *ripples;
  TextureFloatInterface *depthMin;
  TextureFloatInterface *depthMax;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexMarble, "TexMarble", 200712100, "Marble texture plugin for Lumo");
