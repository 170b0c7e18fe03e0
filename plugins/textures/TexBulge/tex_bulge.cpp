// TexBulge: a grey bump in every unit tile of uv space, 1 at the tile centre
// and 0 in the gaps of u_width and v_width along the tile edges.
#include <cmath>

#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

// The position inside the tile, in [0, 1): the truncation is taken in long
// double so that large coordinates keep their fraction.
float bulgeFraction(float x) {
  float f = float((long double)x - std::trunc((long double)x));
  if (f < 0.0f) f += 1.0f;
  return f;
}

// 0 in the gap, rising linearly from the gap's inner edge to 1 at the far
// one. A width of exactly 1 leaves no ramp between the gaps (the slope would
// be infinite): that tile is all gap.
float bulgeRamp(float f, float width) {
  const float half = width * 0.5f;
  if (f < half || f > 1.0f - half || half == 0.5f) return 0.0f;
  return 0.5f - (0.5f - f) * (0.5f / (0.5f - half));
}

class TexBulge : public MappedTexture {
public:
  explicit TexBulge(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexBulge> p) {
    MappedTexture::params(p, 0);
    p.add("u_width", &TexBulge::uWidth, 0.1f);
    p.add("v_width", &TexBulge::vWidth, 0.1f);
  }

protected:
  AColor evalColorUVW(const LumoContext &, const Vector &uvw) override {
    const float b = bulgeRamp(bulgeFraction(uvw.x), uWidth);
    const float a = bulgeRamp(bulgeFraction(uvw.y), vWidth);
    const float l = ((b * a) * (1.0f - b)) * (1.0f - a) * 16.0f;
    return AColor(l, l, l, 1.0f);
  }
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }
  void colorBoundsUVW(AColor &min, AColor &max) override {
    min = AColor(0.0f, 0.0f, 0.0f, 1.0f);
    max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp);
  }

private:
  float uWidth;
  float vWidth;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexBulge, "TexBulge", 200505137, "Bulge Texture plugin for Lumo");
