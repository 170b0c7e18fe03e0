// TexGrid: lines of u_width and v_width along the borders of every unit cell
// of uv space over a fill colour; filtered lookups give the exact area
// average of the pattern over the footprint.
#include <cmath>

#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

// Reduces each lookup to one number, the fraction of fill colour at the uv point, and mixes the
// line and fill colours by it. An unfiltered lookup gets 0 or 1 from a point test. A filtered one
// takes the difference of a running integral at the two footprint edges of each axis, so its cost
// does not grow with the footprint. Both read the half widths that frameBegin derives, so
// frameBegin has to run before lookups whenever a width changes.
float gridFraction(float x) {
  float f = x - std::trunc(x);
  // trunc rounds toward zero, so negative coordinates need the shift to keep the pattern periodic:
  // -0.25 becomes 0.75.
  if (f < 0.0f) f += 1.0f;
  return f;
}

// 1 inside the fill, the border of the fill included.
float gridPoint(float u, float v, float hu, float hv) {
  const float fu = gridFraction(u), fv = gridFraction(v);
  return fu >= hu && fu <= 1.0f - hu && fv >= hv && fv <= 1.0f - hv ? 1.0f : 0.0f;
}

// The fill indicator of one axis integrated from 0 to x: each whole cell
// holds 1 - width of fill.
double gridIntegral(double x, float width, float half) {
  // floor, unlike trunc, keeps the integral continuous through 0: with width 0.1, x = -0.5 gives
  // -0.9 + 0.45 = -0.45, and x = 2.5 gives 1.8 + 0.45 = 2.25.
  const double cells = std::floor(x), f = x - cells;
  double r;
  if (f < half) r = 0.0;
  else if (f > 1.0 - half) r = 1.0 - width;
  else r = f - half;
  return cells * (1.0 - width) + r;
}

class TexGrid : public MappedTexture {
public:
  explicit TexGrid(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexGrid> p) {
    MappedTexture::params(p, 0);
    p.add("line_color", &TexGrid::lineColor);
    p.add("fill_color", &TexGrid::fillColor);
    p.add("u_width", &TexGrid::uWidth, 0.1f);
    p.add("v_width", &TexGrid::vWidth, 0.1f);
  }

  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    hu = uWidth * 0.5f;
    hv = vWidth * 0.5f;
  }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    return blend(rc, gridPoint(uvw.x, uvw.y, hu, hv));
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    const float fw = fp.x, fh = fp.y;
    // A footprint with no area would divide by zero below, so it falls back to the point test.
    if (std::fabs(fw * fh) < 1e-12f) return evalColorUVW(rc, uvw);
    const float halfW = fw * 0.5f, halfH = fh * 0.5f;
    const double ua = double(uvw.x) - halfW, ub = double(uvw.x) + halfW;
    const double va = double(uvw.y) - halfH, vb = double(uvw.y) + halfH;
    // The fill is a product of one test per axis, so its area integral is du times dv. With width
    // 0.1, a footprint one cell wide gives du = 0.9 wherever it lies.
    const double du = gridIntegral(ub, uWidth, hu) - gridIntegral(ua, uWidth, hu);
    const double dv = gridIntegral(vb, vWidth, hv) - gridIntegral(va, vWidth, hv);
    double h = du * dv / (double(fw) * double(fh));
    // Rounding can push the quotient slightly past either end; the negated test also turns a NaN
    // into 0.
    if (h > 1.0) h = 1.0;
    else if (!(h > 0.0)) h = 0.0;
    return blend(rc, float(h));
  }

  void colorBoundsUVW(AColor &min, AColor &max) override {
    AColor l0(1.0f, 1.0f, 1.0f, 1.0f), l1 = l0, f0(0.0f, 0.0f, 0.0f, 1.0f), f1 = f0;
    if (lineColor) lineColor->getTexColorBounds(l0, l1);
    if (fillColor) fillColor->getTexColorBounds(f0, f1);
    // The blend weight stays in [0, 1], so the hull of both inputs holds every result. The
    // fallbacks above must match those in blend.
    for (int i = 0; i < 3; i++) {
      min.color[i] = std::fmin(l0.color[i], f0.color[i]);
      max.color[i] = std::fmax(l1.color[i], f1.color[i]);
    }
    min.alpha = std::fmin(l0.alpha, f0.alpha);
    max.alpha = std::fmax(l1.alpha, f1.alpha);
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp);
  }

private:
  // h is the fill fraction.
  AColor blend(const LumoContext &rc, float h) const {
    const AColor line = lineColor ? lineColor->getTexColor(rc) : AColor(1.0f, 1.0f, 1.0f, 1.0f);
    const AColor fill = fillColor ? fillColor->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 1.0f);
    return fill * h + line * (1.0f - h);
  }

  TextureInterface *lineColor;
  TextureInterface *fillColor;
  float uWidth;
  float vWidth;
  float hu = 0.05f;
  float hv = 0.05f;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexGrid, "TexGrid", 2005051303, "Grid Texture plugin for Lumo");
