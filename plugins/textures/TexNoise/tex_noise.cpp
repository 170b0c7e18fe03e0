// TexNoise: gradient noise, or a fractal sum of its octaves, at a point from a
// uvw generator or the shading point, shaped by bias, amplitude and mix ratio
// into the blend of two colour slots. It holds noise tables of its own, the
// same as the shared noise's, so building it changes no generator state.
#include <cmath>

#include "plugins/textures/TexNoise/noise_rows.h"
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
  static void params(LumoSDK::Params<TexNoise> p) { NoiseRows::params(p, &TexNoise::rows, &TexNoise::size); }

  void frameBegin(LumoRenderer *renderer) override {
    LumoTexture::frameBegin(renderer);
    uvwgenInterface = rows.uvwgen ? asUVWGen(rows.uvwgen->newInterface(LUtils::EXT_UVWGEN)) : nullptr;
  }

  AColor getTexColor(const LumoContext &rc) override {
    const Vector p = lookupPoint(rc) / size;
    const float v = float(rows.fractal.noiseType == noisePlain ? noiseOctave(tables, p.x, p.y, p.z)
                                                               : fractalNoise(tables, rows.fractal, p.x, p.y, p.z));
    const float B = (rows.bias + 1.0f) * 0.5f;
    const float m = (v + 1.0f) * 0.5f;
    const float c = float(std::cos(double(m) * noiseShapePi));
    float t = (1.0f - c) * B * 0.5f + (1.0f - B) * m;
    t = 2.0f * t - 1.0f;
    t = t * rows.amplitude1;
    const float k = (t + 1.0f) * 0.5f;
    const float mix = rows.mixRatio;
    const float f = k <= mix + noiseMixEpsilon ? k * 0.5f / (mix + noiseMixEpsilon)
                                               : (k - 0.5f) * 0.5f / (1.0f - mix + noiseMixEpsilon) + 0.5f;
    return rows.blendSlots(rc, f);
  }

  void getTexColorBounds(AColor &min, AColor &max) override { rows.slotsBounds(min, max); }

private:
  Vector lookupPoint(const LumoContext &rc) const {
    bool valid = true;
    if (rows.use3dMapping) {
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

  UVWGenInterface *uvwgenInterface = nullptr;
  NoiseRows rows;
  float size;
  PerlinNoise tables;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexNoise, "TexNoise", 200501110, "Noise Texture plugin for Lumo");
