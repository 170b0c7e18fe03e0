// TexNoise: gradient noise, or a fractal sum of its octaves, at a point from a
// uvw generator or the shading point, shaped by bias, amplitude and mix ratio
// into the blend of two colour slots. It holds noise tables of its own, the
// same as the shared noise's, so building it changes no generator state.
#include <algorithm>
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
    return rows.blendSlots(rc, k <= mixSplit() ? lowerBand(k) : upperBand(k));
  }

  // The slots' range over every weight the shaping can give.
  void getTexColorBounds(AColor &min, AColor &max) override {
    float lo, hi;
    weightRange(lo, hi);
    rows.slotsBounds(min, max, lo, hi);
  }

private:
  // The mix ratio splits k into two linear bands that meet near 0.5.
  float mixSplit() const { return rows.mixRatio + noiseMixEpsilon; }
  float lowerBand(float k) const { return k * 0.5f / mixSplit(); }
  float upperBand(float k) const { return (k - 0.5f) * 0.5f / (1.0f - rows.mixRatio + noiseMixEpsilon) + 0.5f; }

  // The range of the blend weight over every noise value in [-1, 1], each
  // use of the value taken on its own: m in [0, 1] and 1 - cos(m 3.1415) in
  // [0, 1 - cos(3.1415)]; then the bands at the ends of the range of k and
  // at their split. Unbounded where the noise or the bands are.
  void weightRange(float &lo, float &hi) const {
    lo = -1e18f;
    hi = 1e18f;
    if (rows.fractal.noiseType != noisePlain && !fractalWithinUnitRange(rows.fractal)) return;
    const double B = (double(rows.bias) + 1.0) * 0.5;
    const double p = (1.0 - std::cos(noiseShapePi)) * B * 0.5, q = 1.0 - B;
    const double t0[2] = {std::fmin(p, 0.0) + std::fmin(q, 0.0), std::fmax(p, 0.0) + std::fmax(q, 0.0)};
    float k[2];
    for (int i = 0; i < 2; i++) k[i] = float(((2.0 * t0[i] - 1.0) * double(rows.amplitude1) + 1.0) * 0.5);
    const float klo = std::fmin(k[0], k[1]), khi = std::fmax(k[0], k[1]), split = mixSplit();
    const float flo = klo <= split ? lowerBand(klo) : upperBand(klo);
    const float fhi = khi <= split ? lowerBand(khi) : upperBand(khi);
    const bool both = klo <= split && split < khi;
    const float f[4] = {flo, fhi, both ? lowerBand(split) : flo, both ? upperBand(split) : fhi};
    for (float w : f)
      if (!std::isfinite(w)) return;
    lo = *std::min_element(f, f + 4);
    hi = *std::max_element(f, f + 4);
  }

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
