// The angle-blend material's view angle and blend curves.
#include "plugins/brdf/base/angle_blend.h"

#include <cmath>

#include "lumo/lumo_context.h"

namespace LUtils {

namespace {

constexpr float kBlendPi = 3.1415927f;
constexpr float kBlendHalfPi = kBlendPi / 2.0f;
constexpr float kBlendTwoPi = 2.0f * kBlendPi;
// Below this the normal and the view are taken as perpendicular rather than
// dividing by a vanishing product of lengths.
constexpr float kDegenerateDot = 1e-6f;
constexpr float kCubeRootExponent = 0.333333f;

float lerpRange(double a, double b, float t) { return float(a + (b - a) * double(t)); }

float normalDensity(float u) { return std::exp(-u * u / 2.0f) / std::sqrt(kBlendTwoPi); }

} // namespace

float angleBlendCurve(float t, int kind) {
  switch (kind) {
  case blendLinear:
    return t;
  case blendNormalDistribution: {
    const float u = 1.0f - t;
    return u > 0.0f ? normalDensity(u) : 1.0f - normalDensity(u);
  }
  case blendSigmoid:
    return 1.0f / (1.0f + std::exp(-lerpRange(-4.0, 2.0, t)));
  case blendGompertz:
    return 2.0f * std::exp(-std::exp(-lerpRange(-1.5, 0.0, t)));
  case blendCubeRoot:
    return std::pow(lerpRange(0.0, 4.0, t), kCubeRootExponent) / 2.0f;
  case blendCubic: {
    const float s = 2.0f * lerpRange(-1.0, 1.0, t);
    return s * s * s + 1.0f;
  }
  case blendCubicPolynomial: {
    const float s = lerpRange(-5.0, 5.0, t);
    return (s * s * s + s * s + 100.0f) / 250.0f;
  }
  default:
    return 0.5f;
  }
}

float angleBlendViewAngle(const LumoContext &rc, bool flipView) {
  const Vector v = flipView ? -rc.rawDirection : rc.rawDirection;
  const Vector &n = rc.normal;
  const float d = n.x * v.x + n.y * v.y + n.z * v.z;
  if (std::fabs(d) < kDegenerateDot) return kBlendHalfPi;
  const float lengths = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Rounding can carry the cosine a hair past 1 for parallel vectors.
  const float c = d / lengths;
  return std::acos(c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c));
}

} // namespace LUtils
