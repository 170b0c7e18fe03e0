// TexSwirl: two colours mixed by octaves of the shared noise at a uv point
// turned about a centre by an angle that grows with the square of its
// distance.
#pragma once

#include "plugins/textures/base/mapped_texture.h"

namespace LumoTextures {

// Members change only at frameBegin.
class TexSwirl : public MappedTexture {
public:
  explicit TexSwirl(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexSwirl> p);

  void frameBegin(LumoRenderer *renderer) override;

  // The unclamped mix weight of color2 at (u, v).
  float mixWeight(float u, float v) const;

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override {
    return gradientByDifferences(rc, uvw, footprint) * 2.0f;
  }

private:
  TextureInterface *color1;
  TextureInterface *color2;
  NoiseParams block;
  float swirlIntensity;
  float colorContrast;
  float swirlAmount;
  float twist;
  float centerX;
  float centerY;
  float randomSeed;
  int constantDetail;
};

} // namespace LumoTextures
