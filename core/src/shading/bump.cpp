// Bump vectors: the automatic bump of a height texture and the bump vector
// that turns a normal towards a target.
#include "lumo/shading/bump.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

namespace {

// Central differences of height h along two orthonormal tangents of the
// point, the step from the hit's position differentials, or a small share
// of the tangents where there are none.
template <class Height> Vector autoBump(LumoContext &rc, Height height) {
  const Vector p = rc.hitPoint, n = rc.normal;
  // An orthonormal pair in the surface plane, the first along dP/du.
  Vector a0 = rc.dPdu - n * dotf(rc.dPdu, n);
  if (!(a0.length() > 1e-20f)) a0 = rc.dPdv - n * dotf(rc.dPdv, n);
  if (!(a0.length() > 1e-20f))
    a0 = std::fabs(n.x) < 0.9f ? crossf(n, Vector(1.0f, 0.0f, 0.0f)) : crossf(n, Vector(0.0f, 1.0f, 0.0f));
  a0 = normalize(a0);
  const Vector axes[2] = {a0, normalize(crossf(n, a0))};
  float step = rc.hitDiff[0].length() + rc.hitDiff[1].length();
  if (!(step > 1e-12f)) step = 1e-3f * (rc.dPdu.length() + rc.dPdv.length());
  if (!(step > 1e-12f)) step = 1e-4f;
  Vector g(0.0f, 0.0f, 0.0f);
  for (const Vector &a : axes) {
    rc.hitPoint = p + a * step;
    const float hp = height(rc);
    rc.hitPoint = p - a * step;
    const float hm = height(rc);
    g += a * ((hp - hm) / (2.0f * step));
  }
  rc.hitPoint = p;
  return crossf(n, g);
}

} // namespace

Vector getAutoBump(LumoContext &rc, TextureInterface *tex, int) {
  if (!tex) return Vector(0.0f, 0.0f, 0.0f);
  return autoBump(rc, [tex](const LumoContext &c) {
    const AColor v = tex->getTexColor(c);
    return (v.color.r + v.color.g + v.color.b) * (1.0f / 3.0f);
  });
}

Vector getAutoBump(LumoContext &rc, TextureFloatInterface *tex, int) {
  if (!tex) return Vector(0.0f, 0.0f, 0.0f);
  return autoBump(rc, [tex](const LumoContext &c) { return tex->getTexFloat(c); });
}

Vector getBumpVector(const Vector &n, const Vector &target) {
  const float nn = dotf(n, n);
  if (!(nn > 0.0f)) return Vector(0.0f, 0.0f, 0.0f);
  return crossf(n, target) / nn;
}

Vector applyBumpVector(const Vector &n, const Vector &b) { return normalize(n + crossf(n, b)); }

namespace {

constexpr float kTinyLength = 1e-12f;

Vector unitOrSelf(const Vector &v) {
  const float len = v.length();
  return len > kTinyLength ? v / len : v;
}

// The sum of a position and a direction differential, normalised.
Vector screenAxis(const LumoContext &rc, int k) {
  const auto *d = static_cast<const Vector *>(rc.rayDifferentials);
  const Vector dd = d ? d[2 + k] : Vector(0.0f, 0.0f, 0.0f);
  return unitOrSelf(rc.hitDiff[k] + dd);
}

} // namespace

Vector bumpChannelVector(const LumoContext &rc, const Vector &n) {
  const Vector u = screenAxis(rc, 0), w = screenAxis(rc, 1), d = rc.unitDirection;
  const float det = dotf(u, crossf(w, d));
  if (!(std::fabs(det) >= kTinyLength)) return Vector(0.0f, 0.0f, 1.0f);
  // n = alpha u + beta w + gamma d, by Cramer's rule.
  const float alpha = dotf(n, crossf(w, d)) / det;
  const float beta = dotf(u, crossf(n, d)) / det;
  const float gamma = dotf(u, crossf(w, n)) / det;
  return unitOrSelf(Vector(-alpha, -beta, -gamma));
}

} // namespace LUtils
