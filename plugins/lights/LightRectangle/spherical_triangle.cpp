// Spherical triangles of a rectangle light.
#include "plugins/lights/LightRectangle/spherical_triangle.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

namespace {

double clampUnit(double x) { return std::min(1.0, std::max(-1.0, x)); }

double dotd(const Vector &p, const Vector &q) { return double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z; }

inline __attribute__((always_inline)) bool unitCross(const Vector &p, const Vector &q, Vector &out) {
  const Vector c = LUtils::crossf(p, q);
  const float len = c.length();
  if (len < 1e-6f) return false;
  out = c / len;
  return true;
}

bool longCross(const Vector &p, const Vector &q) { return LUtils::crossf(p, q).lengthSqr() >= 1e-12f; }

Vector unitOr(const Vector &v) {
  const float len = v.length();
  return len > 0.0f ? v / len : v;
}

} // namespace

bool SphericalTriangle::setup(const Vector &va, const Vector &vb, const Vector &vc) {
  a = va;
  b = vb;
  c = vc;
  prepared = false;
  if (!longCross(a, b) || !longCross(c, a)) return false;
  const Vector nbc = LUtils::crossf(b, c);
  if (nbc.lengthSqr() < 1e-12f) return false;
  // The solid angle from the corners alone (Van Oosterom and Strackee): one
  // arc tangent in place of three angles' inverse cosines, and exact for
  // small triangles, where the angle sum less pi cancels.
  cosC = clampUnit(dotd(a, b));
  const double triple = std::fabs(dotd(a, nbc));
  area = 2.0 * std::atan2(triple, 1.0 + cosC + dotd(b, c) + dotd(c, a));
  return true;
}

bool SphericalTriangle::prepare() {
  if (prepared) return true;
  Vector nab, nca;
  if (!unitCross(a, b, nab) || !unitCross(c, a, nca)) return false;
  // The angle at a from its two edge planes without an inverse cosine: its
  // cosine, and its sine as the length of the planes' cross product (exact
  // near 0 and pi, where the square root of 1 - cos^2 is not).
  cosAlpha = clampUnit(-dotd(nca, nab));
  sinAlpha = std::min(1.0, double(LUtils::crossf(nca, nab).length()));
  sinAlphaCosC = sinAlpha * cosC;
  const Vector perp = c - a * float(dotd(c, a));
  const float len = perp.length();
  if (len < 1e-6f) return false;
  cPerp = perp / len;
  prepared = true;
  return true;
}

Vector SphericalTriangle::sample(double u, double v) const {
  // sin and cos of (u area - alpha) by the angle difference.
  const double part = u * area;
  const double sp = std::sin(part), cp0 = std::cos(part);
  const double s = sp * cosAlpha - cp0 * sinAlpha, t = cp0 * cosAlpha + sp * sinAlpha;
  const double uu = t - cosAlpha;
  const double vv = s + sinAlphaCosC;
  const double den = (vv * s + uu * t) * sinAlpha;
  double q = den != 0.0 ? ((vv * t - uu * s) * cosAlpha - vv) / den : 1.0;
  q = clampUnit(q);
  const Vector cp = a * float(q) + cPerp * float(std::sqrt(std::max(0.0, 1.0 - q * q)));
  const double cb = dotd(cp, b);
  const double z = 1.0 - v * (1.0 - cb);
  const Vector side = unitOr(cp - b * float(cb));
  Vector d = b * float(z) + side * float(std::sqrt(std::max(0.0, 1.0 - z * z)));
  const float len = d.length();
  if (len > 1e-12f) d = d / len;
  return d;
}

double rectangleSolidAngle(const Vector p[4], const Vector &x, bool behind, SphericalTriangle tri[2], float &minCos) {
  Vector a[4];
  for (int i = 0; i < 4; ++i) a[i] = unitOr(p[i] - x);
  minCos = std::min(LUtils::dotf(a[0], a[2]), LUtils::dotf(a[1], a[3]));
  const bool ok = behind ? tri[0].setup(a[2], a[1], a[0]) && tri[1].setup(a[3], a[2], a[0])
                         : tri[0].setup(a[0], a[1], a[2]) && tri[1].setup(a[0], a[2], a[3]);
  if (!ok || tri[0].area < 1e-7 || tri[1].area < 1e-7) return 0.0;
  return tri[0].area + tri[1].area;
}

} // namespace LumoTextures
