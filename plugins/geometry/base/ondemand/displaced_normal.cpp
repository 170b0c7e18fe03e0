// Finite-difference normals of displaced surfaces.
#include "plugins/geometry/base/ondemand/displaced_normal.h"

#include <cmath>

namespace LUtils {
namespace displaced {

namespace {

constexpr double kNormalEpsilon = 1e-12;

// Two fixed directions far from the axes, the second used where the normal
// lies along the first.
const Vector kTangentSeed(0.64378201961517334f, 0.98431998491287231f, 0.32463198900222778f);
const Vector kTangentSeedAlt(0.43290200829505920f, 0.43222999572753906f, 0.90895301103591919f);

Vector scaledTo(const Vector &v, float s) {
  const float l = v.length();
  return l > 0.0f ? v * (s / l) : v;
}

} // namespace

Vector unitNormal(const Vector &n) {
  const float l = n.length();
  return double(l) > kNormalEpsilon ? n / l : n;
}

Vector differenceNormal(const Vector &a, const Vector &b, const Vector &n, float da, float db) {
  const double ax = 2.0 * a.x + double(n.x) * da, ay = 2.0 * a.y + double(n.y) * da, az = 2.0 * a.z + double(n.z) * da;
  const double bx = 2.0 * b.x + double(n.x) * db, by = 2.0 * b.y + double(n.y) * db, bz = 2.0 * b.z + double(n.z) * db;
  return Vector(float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx));
}

Vector regionTangent(const Vector &t, const Vector &n) {
  return scaledTo(t - n * dotf(t, n), kRegionStep * t.length());
}

TangentSteps tangentSteps(const Vector &n, float s, const Vector f[3]) {
  TangentSteps out{};
  Vector t1 = crossf(n, kTangentSeed);
  if (double(dotf(t1, t1)) < kNormalEpsilon) t1 = crossf(n, kTangentSeedAlt);
  out.t[0] = scaledTo(t1, s);
  out.t[1] = scaledTo(crossf(n, out.t[0]), s);
  // o = du (f1 - f0) + dv (f2 - f0) + l n, solved through the inverse.
  const Matrix m(f[1] - f[0], f[2] - f[0], n);
  const Matrix inv = m.inverse();
  for (int k = 0; k < 2; k++) {
    const Vector c = inv * out.t[k];
    out.du[k] = c.x;
    out.dv[k] = c.y;
  }
  return out;
}

} // namespace displaced
} // namespace LUtils
