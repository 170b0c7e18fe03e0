// The nearest-point searches of the cell and flagstone patterns.
#include "plugins/textures/TexXSI/xsi_cell_patterns.h"

#include <cmath>

#include "plugins/textures/TexXSI/xsi_noise.h"
#include "plugins/textures/base/float_to_int.h"

namespace LumoTextures {

namespace {

const AColor cellWhite(1.0f, 1.0f, 1.0f, 1.0f);
const AColor cellBlack(0.0f, 0.0f, 0.0f, 1.0f);

// The feature point of the home cell moved by entry i; cells past the 32-bit
// range wrap.
XsiFeaturePoint neighbourPoint(int32_t X, int32_t Y, int i) {
  const XsiNeighbour &n = xsiCellNeighbourOrder[i];
  return xsiFeaturePoint(int32_t(uint32_t(X) + uint32_t(n.dx)), int32_t(uint32_t(Y) + uint32_t(n.dy)));
}

float squaredDistance(const XsiFeaturePoint &q, float px, float py) {
  const float dx = q.x - px, dy = q.y - py;
  return dx * dx + dy * dy;
}

// A feature-point coordinate as the unsigned 32 bits the shade hash takes;
// negative values wrap.
uint32_t stoneKey(float c) { return uint32_t(uint64_t(truncToInt64(double(c)))); }

} // namespace

void TexXSICell::params(LumoSDK::Params<TexXSICell> p) {
  using T = TexXSICell;
  MappedTexture::params(p);
  p.add("cells_color_tex", &T::cellsColor);
  p.add("background_color_tex", &T::backgroundColor);
}

float TexXSICell::nearestSquaredDistance(float px, float py) {
  const int32_t X = xsiHomeCell(px), Y = xsiHomeCell(py);
  float best = 1e10f;
  for (int i = 0; i < xsiNeighbourCount; i++) {
    best = std::fmin(squaredDistance(neighbourPoint(X, Y, i), px, py), best);
    if (!xsiSearchGoesOn(i, double(best))) break;
  }
  return best;
}

AColor TexXSICell::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor C = xsiColor({cellsColor, cellWhite}, rc);
  const AColor B = xsiColor({backgroundColor, cellBlack}, rc);
  const float best = nearestSquaredDistance(uvw.x / scale, uvw.y / scale);
  if (!(best < 1.0f)) return B;
  const float s = std::sqrt(best);
  return xsiBlend(B, C, s);
}

void TexXSICell::colorBoundsUVW(AColor &min, AColor &max) {
  xsiInputBounds({{cellsColor, cellWhite}, {backgroundColor, cellBlack}}, min, max);
}

void TexXSIFlagstone::params(LumoSDK::Params<TexXSIFlagstone> p) {
  using T = TexXSIFlagstone;
  MappedTexture::params(p);
  p.add("color2", &T::color2);
  p.add("color1", &T::color1);
  p.add("mortar_width", &T::mortarWidth, 0.05f);
}

AColor TexXSIFlagstone::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  const AColor c2 = xsiColor({color2, cellWhite}, rc);
  const AColor c1 = xsiColor({color1, cellBlack}, rc);
  const float px = uvw.x / scale, py = uvw.y / scale;
  const int32_t X = xsiHomeCell(px), Y = xsiHomeCell(py);

  // Of two equally near points the later entry is the stone's.
  double best = 1e10;
  XsiFeaturePoint f{0.0f, 0.0f};
  for (int i = 0; i < xsiNeighbourCount; i++) {
    const XsiFeaturePoint q = neighbourPoint(X, Y, i);
    const double d = double(squaredDistance(q, px, py));
    if (d <= best) {
      f = q;
      best = d;
    }
    if (!xsiSearchGoesOn(i, best)) break;
  }

  // p is mortar once it comes within twice the width of the bisector between
  // the stone's point and a neighbour's.
  bool stone = true;
  float last = 1e10f;
  for (int i = 0; i < xsiNeighbourCount; i++) {
    const XsiFeaturePoint q = neighbourPoint(X, Y, i);
    if (q.x != f.x || q.y != f.y) {
      last = squaredDistance(q, px, py);
      const float ex = q.x - f.x, ey = q.y - f.y;
      const float L = std::sqrt(ex * ex + ey * ey);
      const double dot = double(ex) * double(px - f.x) + double(ey) * double(py - f.y);
      const float proj = float(dot / double(L));
      if (proj > 0.5f * L - 2.0f * mortarWidth) stone = false;
    }
    if (!xsiSearchGoesOn(i, double(last))) break;
  }
  if (!stone) return c1;
  const float g = float(xsiCellHash(stoneKey(f.x * 200.0f), stoneKey(f.y * 300.0f)).r1);
  return xsiBlend(c2, c1, g);
}

void TexXSIFlagstone::colorBoundsUVW(AColor &min, AColor &max) {
  xsiInputBounds({{color2, cellWhite}, {color1, cellBlack}}, min, max);
}

} // namespace LumoTextures
