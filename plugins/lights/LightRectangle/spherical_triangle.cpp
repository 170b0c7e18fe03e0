// Spherical triangles of a rectangle light.
#include "plugins/lights/LightRectangle/spherical_triangle.h"

#include <algorithm>
#include <cmath>

#include "plugins/lights/LightRectangle/spherical_trig.h"

namespace LumoTextures {

namespace {

double clampUnit(double x) { return std::min(1.0, std::max(-1.0, x)); }

Vector3d wide(const Vector &v) { return {v.x, v.y, v.z}; }
Vector3d operator*(const Vector3d &v, double k) { return {v.x * k, v.y * k, v.z * k}; }
Vector3d operator+(const Vector3d &p, const Vector3d &q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
Vector3d operator-(const Vector3d &p, const Vector3d &q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
double dotd(const Vector3d &p, const Vector3d &q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Vector3d crossd(const Vector3d &p, const Vector3d &q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

Vector3d unitOr(const Vector3d &v) {
  const double len2 = dotd(v, v);
  return len2 > 0.0 ? v * (1.0 / std::sqrt(len2)) : v;
}

} // namespace

bool SphericalTriangle::setup(const Vector3d &va, const Vector3d &vb, const Vector3d &vc, double ab, double bc,
                              double ca) {
  a = va;
  b = vb;
  c = vc;
  prepared = false;
  // An edge's squared sine, 1 - cos² for unit corners.
  if (1.0 - ab * ab < 1e-12 || 1.0 - ca * ca < 1e-12 || 1.0 - bc * bc < 1e-12) return false;
  // The solid angle from the corners alone (Van Oosterom and Strackee): one
  // arc tangent in place of three angles' inverse cosines, and exact for
  // small triangles, where the angle sum less pi cancels.
  cosC = clampUnit(ab);
  cosB = ca;
  const double triple = std::fabs(dotd(crossd(b, c), a));
  area = 2.0 * arcTangentUpper(triple, 1.0 + cosC + bc + ca);
  return true;
}

bool SphericalTriangle::prepare() {
  if (prepared) return true;
  // The two edge planes at a, a × b and c × a, made unit (set up saw them
  // longer than 1e-6).
  const Vector3d nab = crossd(a, b), nca = crossd(c, a);
  const Vector3d uab = nab * (1.0 / std::sqrt(dotd(nab, nab))), uca = nca * (1.0 / std::sqrt(dotd(nca, nca)));
  // The angle at a from its two edge planes without an inverse cosine: its
  // cosine, and its sine as the length of the planes' cross product (exact
  // near 0 and pi, where the square root of 1 - cos^2 is not).
  cosAlpha = clampUnit(-dotd(uca, uab));
  const Vector3d n = crossd(uca, uab);
  sinAlpha = std::min(1.0, std::sqrt(dotd(n, n)));
  sinAlphaCosC = sinAlpha * cosC;
  const Vector3d perp = c - a * cosB;
  const double len2 = dotd(perp, perp);
  if (len2 < 1e-12) return false;
  cPerp = perp * (1.0 / std::sqrt(len2));
  prepared = true;
  return true;
}

Vector SphericalTriangle::sample(double u, double v) const {
  // sin and cos of (u area - alpha) by the angle difference, from the half
  // angle's sine h and cosine k: sin(part) = 2hk and 1 - cos(part) = 2h²,
  // so that t - cos(alpha) keeps its digits on a small triangle.
  double h, k;
  sinCosHalfTurn(0.5 * u * area, h, k);
  const double sp = 2.0 * h * k, omc = 2.0 * h * h, cp0 = 1.0 - omc;
  const double s = sp * cosAlpha - cp0 * sinAlpha, t = cp0 * cosAlpha + sp * sinAlpha;
  const double uu = sp * sinAlpha - omc * cosAlpha; // t - cos(alpha)
  const double vv = s + sinAlphaCosC;
  const double den = (vv * s + uu * t) * sinAlpha;
  double q = den != 0.0 ? ((vv * t - uu * s) * cosAlpha - vv) / den : 1.0;
  q = clampUnit(q);
  // c', the far corner of the part, on the arc from a to c; then the point
  // at v along the arc from b to c'.
  const Vector3d cp = a * q + cPerp * std::sqrt(std::max(0.0, 1.0 - q * q));
  const double cb = dotd(cp, b);
  const double z = 1.0 - v * (1.0 - cb);
  Vector3d side = cp - b * cb;
  const double sl = dotd(side, side);
  if (sl > 0.0) side = side * (1.0 / std::sqrt(sl));
  const Vector3d d = b * z + side * std::sqrt(std::max(0.0, 1.0 - z * z));
  const double len = std::sqrt(dotd(d, d));
  const double inv = len > 1e-12 ? 1.0 / len : 1.0;
  return Vector(float(d.x * inv), float(d.y * inv), float(d.z * inv));
}

// Flattened: the corners and both triangles' set-up in line; the triangles
// share the diagonal's dot product, which with the other diagonal's gives
// minCos.
__attribute__((flatten)) double rectangleSolidAngle(const Vector p[4], const Vector &x, bool behind,
                                                    SphericalTriangle tri[2], float &minCos) {
  const Vector3d o = wide(x);
  const Vector3d a0 = unitOr(wide(p[0]) - o), a1 = unitOr(wide(p[1]) - o), a2 = unitOr(wide(p[2]) - o),
                 a3 = unitOr(wide(p[3]) - o);
  const double d01 = dotd(a0, a1), d12 = dotd(a1, a2), d23 = dotd(a2, a3), d03 = dotd(a0, a3);
  const double d02 = dotd(a0, a2), d13 = dotd(a1, a3);
  minCos = float(std::min(d02, d13));
  const bool ok = behind ? tri[0].setup(a2, a1, a0, d12, d01, d02) && tri[1].setup(a3, a2, a0, d23, d02, d03)
                         : tri[0].setup(a0, a1, a2, d01, d12, d02) && tri[1].setup(a0, a2, a3, d02, d23, d03);
  if (!ok || tri[0].area < 1e-7 || tri[1].area < 1e-7) return 0.0;
  return tri[0].area + tri[1].area;
}

} // namespace LumoTextures
