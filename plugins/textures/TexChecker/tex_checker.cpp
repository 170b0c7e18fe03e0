// TexChecker: two colours alternating over cells of half a unit in u and v,
// pulled towards their mean by a contrast, box-filtered exactly over the
// uv footprint.
#include <cmath>

#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

// floor of a float as the value truncated toward zero, less one where that
// lies above the value; NaN stays NaN.
float checkerFloor(float x) {
  float t = std::trunc(x);
  if (t > x) t -= 1.0f;
  return t;
}

// 1 in the cells whose lower corner has an even sum of doubled coordinates
// (the cell at the origin is white), else 0.
float checkerCell(float u, float v) {
  const float fx = checkerFloor(2.0f * u), fy = checkerFloor(2.0f * v);
  return std::fmod(double(fx) + double(fy), 2.0) == 0.0 ? 1.0f : 0.0f;
}

// The white area of the board over the rectangle from the origin to (x, y),
// in doubled coordinates: whole 2 x 2 blocks hold 2, the strips and the
// corner the white part of what they cover.
double whiteArea(double x, double y) {
  const double hx = std::floor(std::floor(x) * 0.5), hy = std::floor(std::floor(y) * 0.5);
  const double rx = x - hx - hx, ry = y - hy - hy;
  const double base = (2.0 * hy + ry) * hx + hy * rx;
  if (rx < 1.0 && ry < 1.0) return base + rx * ry;
  if (ry < 1.0) return base + ry;
  if (rx < 1.0) return base + rx;
  return base + (rx - 1.0) * (ry - 1.0) + 1.0;
}

class TexChecker : public MappedTexture {
public:
  explicit TexChecker(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexChecker> p) {
    MappedTexture::params(p, 0);
    p.add("white_color", &TexChecker::whiteColor);
    p.add("black_color", &TexChecker::blackColor);
    p.add("contrast", &TexChecker::contrast);
  }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override { return mix(rc, checkerCell(uvw.x, uvw.y)); }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    const float x = 2.0f * uvw.x, y = 2.0f * uvw.y;
    // The box reaches one footprint component each side of the doubled
    // point, so its area is (2 fu)(2 fv).
    const double area = double(fp.x * fp.y) * 4.0;
    if (std::fabs(area) < double(1e-12f)) return mix(rc, checkerCell(uvw.x, uvw.y));
    const double x0 = x - fp.x, x1 = x + fp.x, y0 = y - fp.y, y1 = y + fp.y;
    double s = (whiteArea(x0, y0) - whiteArea(x1, y0) - whiteArea(x0, y1) + whiteArea(x1, y1)) / area;
    if (s > 1.0) s = 1.0;
    else if (!(s > 0.0)) s = 0.0;
    return mix(rc, float(s));
  }

  // The per-channel range of the two colours; contrast only mixes them.
  // An unset black is transparent black here too, as in evaluation.
  void colorBoundsUVW(AColor &min, AColor &max) override {
    blendBounds(whiteColor, AColor(1.0f, 1.0f, 1.0f, 1.0f), blackColor, AColor(0.0f, 0.0f, 0.0f, 0.0f), min, max);
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp) * 100.0f;
  }

private:
  // White weighs l = s + (0.5 - s)(1 - contrast), black 1 - l.
  AColor mix(const LumoContext &rc, float s) const {
    const AColor white = whiteColor ? whiteColor->getTexColor(rc) : AColor(1.0f, 1.0f, 1.0f, 1.0f);
    const AColor black = blackColor ? blackColor->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
    const float k = contrast ? contrast->getTexFloat(rc) : 1.0f;
    const float l = s + (0.5f - s) * (1.0f - k);
    return white * l + black * (1.0f - l);
  }

  TextureInterface *whiteColor;
  TextureInterface *blackColor;
  TextureFloatInterface *contrast;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexChecker, "TexChecker", 2004110502, "Checker-board Texture plugin for Lumo");
