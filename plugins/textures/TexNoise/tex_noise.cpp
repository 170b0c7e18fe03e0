// TexNoise: gradient noise, or a fractal sum of its octaves, at a point from a
// uvw generator or the shading point, shaped by bias, amplitude and mix ratio
// into the blend of two colour slots. It holds noise tables of its own, the
// same as the shared noise's, so building it changes no generator state.
#include <cmath>

#include "plugins/brdf/base/brdf_routines.h"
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

enum NoiseKind { noisePlain = 0, noisePerlin = 1, noiseInflected = 2, noiseMarble = 3 };

class TexNoise : public LumoTexture {
public:
  explicit TexNoise(LumoPluginDesc *desc) : LumoTexture(desc) { tables.init(); }
  static void params(LumoSDK::Params<TexNoise> p) {
    using T = TexNoise;
    p.add("uvwgen", &T::uvwgen, LUtils::EXT_UVWGEN);
    p.add("persistence", &T::persistence, 1.0f, "amplitude(i+1) = amplitude(i) / persistence");
    p.add("amplitude_ratio", &T::amplitudeRatio, 1.0f, "amplitude(i+1) = amplitude(i) * amplitude_ratio");
    p.add("frequency_ratio", &T::frequencyRatio, 2.0f, "frequency(i+1) = frequency(i) * frequency_ratio");
    p.add("frequency1", &T::frequency1, 1.0f, "The starting frequency (just like size)");
    p.add("amplitude1", &T::amplitude1, 1.0f, "The starting amplitude");
    p.add("octaves", &T::octaves, 3);
    p.add("noiseType", &T::noiseType, 0,
          "0: just noise(), 1: Perlin noise, 2: inflected Perlin noise, 3: marble (with Perlin)");
    p.add("size", &T::size, 1.0f, "scale");
    p.add("inflection", &T::inflection, 0, "1: inflected, 0: not inflected");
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
    const float v = float(noiseType == noisePlain ? noiseAt(p.x, p.y, p.z) : fractalNoise(p.x, p.y, p.z));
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

  const PerlinNoise &noiseTables() const { return tables; }

private:
  double noiseAt(float x, float y, float z) const { return tables.noise(unitFrequency, x, y, z); }

  // Without octaves the sum is empty and gives 0; an amplitude that would
  // leave the finite range (persistence 0) ends the sum before it.
  double fractalNoise(float x, float y, float z) const {
    double f = frequency1, a = 1.0, sum = 0.0, total = 0.0;
    for (int i = 0; i < octaves; i++) {
      double n = noiseAt(float(x * f), float(y * f), float(z * f));
      if (inflection != 0) n = std::fabs(n);
      if (noiseType == noisePerlin || noiseType == noiseMarble) sum += a * n;
      else if (noiseType == noiseInflected) sum += a * std::fabs(n);
      total += a;
      f = f * frequencyRatio;
      a = a / persistence * amplitudeRatio;
      if (!std::isfinite(a)) break;
    }
    if (noiseType == noiseMarble) return std::sin(double(x) + sum);
    return total != 0.0 ? sum / total : 0.0;
  }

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
  float persistence;
  float amplitudeRatio;
  float frequencyRatio;
  float frequency1;
  float amplitude1;
  int octaves;
  int noiseType;
  float size;
  int inflection;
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
  NoiseParams unitFrequency;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexNoise, "TexNoise", 200501110, "Noise Texture plugin for Lumo");
