// TexNoise: gradient noise, or a fractal sum of its octaves, at a point from a
// uvw generator or the shading point, shaped by bias, amplitude and mix ratio
// into the blend of two colour slots. It holds noise tables of its own, the
// same as the shared noise's, so building it changes no generator state.
#include <cmath>

#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/textures/TexNoise/noise_fractal.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/shading_point.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;
using LUtils::Color;

// The shaping constant is 3.1415, not pi.
constexpr double noiseShapePi = 3.1415;
constexpr float noiseMixEpsilon = 1e-6f;

class TexNoise : public LumoTexture {
public:
  explicit TexNoise(LumoPluginDesc *desc) : LumoTexture(desc) { tables.init(); }
  static void params(LumoSDK::Params<TexNoise> p) {
    using T = TexNoise;
    using F = NoiseFractal;
    LumoSDK::Params<F> f = p.in(&T::fractal);
    p.add("uvwgen", &T::uvwgen, LUtils::EXT_UVWGEN);
    f.add("persistence", &F::persistence, 1.0f, "amplitude(i+1) = amplitude(i) / persistence");
    f.add("amplitude_ratio", &F::amplitudeRatio, 1.0f, "amplitude(i+1) = amplitude(i) * amplitude_ratio");
    f.add("frequency_ratio", &F::frequencyRatio, 2.0f, "frequency(i+1) = frequency(i) * frequency_ratio");
    f.add("frequency1", &F::frequency1, 1.0f, "The starting frequency (just like size)");
    p.add("amplitude1", &T::amplitude1, 1.0f, "The starting amplitude");
    f.add("octaves", &F::octaves, 3);
    f.add("noiseType", &F::noiseType, 0,
          "0: just noise(), 1: Perlin noise, 2: inflected Perlin noise, 3: marble (with Perlin)");
    p.add("size", &T::size, 1.0f, "scale");
    f.add("inflection", &F::inflection, 0, "1: inflected, 0: not inflected");
    p.add("mix_ratio", &T::mixRatio, 0.5f, "0: color1 only, 1: color2 only, 0.5(def.): 50%-50%");
    p.add("bias", &T::bias, 0.0f, "similiar to contrast");
    p.add("color1", &T::color1, Color(1.0f, 1.0f, 1.0f));
    p.add("color2", &T::color2, Color(0.0f, 0.0f, 0.0f));
    p.add("color1_tex", &T::color1Tex);
    p.add("color2_tex", &T::color2Tex);
    p.add("color1_tex_mult", &T::color1TexMult, 1.0f);
    p.add("color2_tex_mult", &T::color2TexMult, 1.0f);
    p.add("use_3d_mapping", &T::use3dMapping, true);
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoTexture::frameBegin(renderer);
    uvwgenInterface = uvwgen ? asUVWGen(uvwgen->newInterface(LUtils::EXT_UVWGEN)) : nullptr;
  }

  AColor getTexColor(const LumoContext &rc) override {
    const Vector p = lookupPoint(rc) / size;
    const float v = float(fractal.noiseType == noisePlain ? noiseOctave(tables, p.x, p.y, p.z)
                                                          : fractalNoise(tables, fractal, p.x, p.y, p.z));
    const float B = (bias + 1.0f) * 0.5f;
    const float m = (v + 1.0f) * 0.5f;
    const float c = float(std::cos(double(m) * noiseShapePi));
    float t = (1.0f - c) * B * 0.5f + (1.0f - B) * m;
    t = 2.0f * t - 1.0f;
    t = t * amplitude1;
    const float k = (t + 1.0f) * 0.5f;
    const float f = k <= mixRatio + noiseMixEpsilon ? k * 0.5f / (mixRatio + noiseMixEpsilon)
                                                    : (k - 0.5f) * 0.5f / (1.0f - mixRatio + noiseMixEpsilon) + 0.5f;
    // The slots scale the context's ray weight while their texture runs and
    // restore it; nothing else of the context changes.
    LumoContext &ctx = const_cast<LumoContext &>(rc);
    const Color c1 = LUtils::colorBlend(ctx, color1Tex, color1, 1.0f, color1TexMult);
    const Color c2 = LUtils::colorBlend(ctx, color2Tex, color2, 1.0f, color2TexMult);
    return AColor(c1 + (c2 - c1) * f, 1.0f);
  }

  void getTexColorBounds(AColor &min, AColor &max) override {
    Color lo1, hi1, lo2, hi2;
    slotBounds(color1Tex, color1, color1TexMult, lo1, hi1);
    slotBounds(color2Tex, color2, color2TexMult, lo2, hi2);
    for (int i = 0; i < 3; i++) {
      min.color[i] = std::fmin(lo1[i], lo2[i]);
      max.color[i] = std::fmax(hi1[i], hi2[i]);
    }
    min.alpha = max.alpha = 1.0f;
  }

private:
  Vector lookupPoint(const LumoContext &rc) const {
    bool valid = true;
    if (use3dMapping) {
      if (hitKind(rc) & 3) {
        Vector p = shadingPoint(rc);
        if (ObjectShadeInstance *osi = objectMapping(rc)) osi->worldToObjectPoint(p, rc, shadingPoint(rc));
        return p;
      }
      if (!uvwgenInterface) return rc.unitDirection;
      const Vector uvw = uvwgenInterface->getUVW(rc, valid);
      return valid ? uvw : Vector(0.0f, 0.0f, 0.0f);
    }
    if (!uvwgenInterface) return Vector(0.0f, 0.0f, 0.0f);
    const Vector uvw = uvwgenInterface->getUVW(rc, valid);
    return valid ? uvw : Vector(0.0f, 0.0f, 0.0f);
  }

  static void slotBounds(TextureInterface *tex, const Color &constant, float mult, Color &lo, Color &hi) {
    lo = hi = constant;
    if (!tex) return;
    AColor t0, t1;
    tex->getTexColorBounds(t0, t1);
    lo = constant * (1.0f - mult) + t0.color * mult;
    hi = constant * (1.0f - mult) + t1.color * mult;
  }

  PluginBase *uvwgen;
  UVWGenInterface *uvwgenInterface = nullptr;
  NoiseFractal fractal;
  float amplitude1;
  float size;
  float mixRatio;
  float bias;
  Color color1;
  Color color2;
  TextureInterface *color1Tex;
  TextureInterface *color2Tex;
  float color1TexMult;
  float color2TexMult;
  int use3dMapping;
  PerlinNoise tables;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexNoise, "TexNoise", 200501110, "Noise Texture plugin for Lumo");
