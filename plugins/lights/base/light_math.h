// Arithmetic shared by the light bases: the photometric intensity multiplier, the fixed-vector frame around a direction
// and uniform sphere directions. Plain functions on values; any thread.
#pragma once

#include "utils/math/fixed_frame.h"
#include "utils/math/math.h"

namespace LUtils {
class LumoSequenceData;
}

namespace LumoTextures {

using LUtils::Color;
using LUtils::Transform;
using LUtils::Vector;

// The two photometric scales: P = photometric_scale and Q = photometric_scale
// / meters_scale², both rounded to single, and the meters scale itself.
// Without units information, all 1.
struct PhotometricScales {
  float p = 1.0f;
  float q = 1.0f;
  float meters = 1.0f;
};
PhotometricScales photometricScales(LUtils::LumoSequenceData *sd);

// The intensity multiplier k of a light: units 0 (and any unknown value) k =
// intensity; 1 lumens and 3 watts divide by the light's area, 2 and 4 do
// not; 1 and 2 scale by Q, 3 and 4 by 683·P; all four divide by the colour's
// channel average. A zero average, or a zero area for 1 and 3, gives k = 0
// (a black light) instead of a division by zero. `area` is asked for only
// under units 1 and 3.
template <class AreaFn>
float intensityMultiplier(int units, float intensity, const Color &color, const PhotometricScales &s, AreaFn area);

using LUtils::fixedVectorFrame;

// (r cos φ, r sin φ, z) with z = 1 − 2·u1, r = √(1 − z²), φ = 2π·u2 (the angle
// in single precision, its sine and cosine in double): uniform on the sphere.
Vector uniformSphereDirection(float u1, float u2);

// The area the units conversion divides lumens and watts by for a spot whose
// two whole cone angles (radians, each clamped to [0, π]) bound its beam:
// the mean of the two cones' solid angles, times π.
float spotLightArea(float a, float b);

// t²(3 − 2t), the smooth step of the beam edges and near and far ranges.
inline float smoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

// Channel-wise max(0, 1 − c).
inline Color oneMinusClamped(const Color &c) {
  return Color(c.r < 1.0f ? 1.0f - c.r : 0.0f, c.g < 1.0f ? 1.0f - c.g : 0.0f, c.b < 1.0f ? 1.0f - c.b : 0.0f);
}

inline float colorAverage(const Color &c) { return (c.r + c.g + c.b) / 3.0f; }

template <class AreaFn>
float intensityMultiplier(int units, float intensity, const Color &color, const PhotometricScales &s, AreaFn area) {
  if (units < 1 || units > 4) return intensity;
  const float a = colorAverage(color);
  if (!(a != 0.0f)) return 0.0f;
  const float normalised = intensity / a;
  if (units == 2) return normalised * s.q;
  if (units == 4) return normalised * (683.0f * s.p);
  const float la = area();
  if (!(la != 0.0f)) return 0.0f;
  if (units == 1) return s.q * normalised / la;
  return (683.0f * s.p) * normalised / la;
}

} // namespace LumoTextures
