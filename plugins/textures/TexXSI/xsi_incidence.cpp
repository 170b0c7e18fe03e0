// The incidence functions, their bias and gain curves, and the falloff
// between facing and side colours.
#include "plugins/textures/TexXSI/xsi_incidence.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

namespace {

// The product of two floats is exact in double, so only the additions round.
double dotD(const Vector &a, const Vector &b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

} // namespace

void TexSurfIncidence::params(LumoSDK::Params<TexSurfIncidence> p) {
  using T = TexSurfIncidence;
  p.add("inc_mode", &T::incMode, 0, "Incidence mode");
  p.add("bias", &T::bias, 100.0f, "Controls the contrast between dark and light areas of shading");
  p.add("gain", &T::gain, 100.0f, "Controls the brightness of the effect");
  p.add("custom_vector", &T::customVector, Vector(0.0f, 0.0f, 0.0f), "custom vector");
  p.add("invert", &T::invert, 0, "Invert if enabled");
  p.add("range", &T::range, 0, "Range (0 - 0 to 90 degrees, 1 - 0 to 180 degrees)");
}

// The vector is normalised in place, and a repeated call changes it by no more than rounding. The
// mode is settled here too, so getTexFloat returns 0 until the first call.
void TexSurfIncidence::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // A zero vector has no direction and stays zero.
  const float len = std::sqrt(customVector.x * customVector.x + customVector.y * customVector.y +
                              customVector.z * customVector.z);
  if (len > 0.0f) customVector = customVector / len;
  // A number outside 0 to 11 acts as mode 1, which incidence answers with its default case, -N.x.
  mode = incMode >= 0 && incMode <= 11 ? incMode : 1;
}

// With unit vectors the result lies in -1 to 1. D runs along the ray, so mode 6 negates the cosine
// to make a facing surface positive: N = (0, 0, 1) and D = (0, 0, -1) give 1.
float TexSurfIncidence::incidence(int m, const Vector &N, const Vector &D, const Vector &c) {
  switch (m) {
  case 0: return N.x;
  case 2: return N.y;
  case 3: return -N.y;
  case 4: return N.z;
  case 5: return -N.z;
  case 6: return float(-dotD(N, D));
  case 7: return float(dotD(N, c));
  case 8:
  case 9: return -float(dotD(c, N));
  case 10:
  // These two modes compare the custom vector with the ray and ignore the normal.
  case 11: return float(dotD(c, D));
  default: return -N.x;
  }
}

constexpr float kCurveFloor = 1e-6f;

float TexSurfIncidence::getTexFloat(const LumoContext &rc) {
  if (mode < 0) return 0.0f;
  float b = incidence(mode, rc.normal, rc.unitDirection, customVector);
  // Range 0 cuts negative values to 0, while any other range squeezes the full -1 to 1 into 0 to
  // 1: -0.5 becomes 0 in the first case and 0.25 in the second.
  b = range == 0 ? std::clamp(b, 0.0f, 1.0f) : std::clamp(0.5f * b + 0.5f, 0.0f, 1.0f);
  // The curves are defined for a positive bias and gain; at 0 (or below)
  // 1/0 would meet a factor of 0 and give NaN, so they take their limit.
  const float bi = bias > kCurveFloor ? bias : kCurveFloor;
  const float ga = gain > kCurveFloor ? gain : kCurveFloor;
  // The bias curve keeps 0 and 1 and sends 0.5 to the bias itself: bi = 0.25 gives 0.5 / (2 * 0.5
  // + 1) = 0.25. A bias of 0.5 changes nothing.
  b = b / ((1.0f / bi - 2.0f) * (1.0f - b) + 1.0f);
  // The gain curve bends the two halves in opposite directions about 0.5, and a gain of 0.5 is the
  // identity. With ga = 0.25, G is 2 and 0.25 becomes 0.125.
  const float G = 1.0f / ga - 2.0f;
  const float e = G * (1.0f - 2.0f * b);
  b = b < 0.5f ? b / (e + 1.0f) : (e - b) / (e - 1.0f);
  return invert ? 1.0f - b : std::clamp(b, 0.0f, 1.0f);
}

void TexSurfIncidence::getTexFloatBounds(float &min, float &max) {
  min = -1.0f;
  max = 1.0f;
}

void TexXSIFalloff::params(LumoSDK::Params<TexXSIFalloff> p) {
  using T = TexXSIFalloff;
  p.add("curve_falloff", &T::curveFalloff, 1.0f, "Curve falloff");
  p.add("facing_refl", &T::facingRefl, 1.0f, "Facing reflectivity");
  p.add("perp_refl", &T::perpRefl, 1.0f, "Perpendicular reflectivity");
  p.add("white_color", &T::whiteColor, "Refraction (front) color");
  p.add("black_color", &T::blackColor, "Reflection (side) color");
}

AColor TexXSIFalloff::getTexColor(const LumoContext &rc) {
  const AColor W = xsiColor({whiteColor, AColor(1.0f, 1.0f, 1.0f, 1.0f)}, rc);
  const AColor B = xsiColor({blackColor, AColor(0.0f, 0.0f, 0.0f, 0.0f)}, rc);
  // The absolute value makes the two sides of the surface look alike.
  const float cosine = float(std::fabs(dotD(-rc.unitDirection, rc.normal)));
  // u is 1 where the ray meets the surface head on and drops towards 0 at grazing angles. A cosine
  // of 0.5 with a falloff of 2 gives 0.25, so the side colour gets the remaining 0.75.
  const float u = std::pow(cosine, curveFalloff);
  return W * (facingRefl * u) + B * (perpRefl * (1.0f - u));
}

// With both reflectivities at 1 the two weights sum to 1, so the blend stays within the hull of
// the two colours.
void TexXSIFalloff::getTexColorBounds(AColor &min, AColor &max) {
  xsiInputBounds({{whiteColor, AColor(1.0f, 1.0f, 1.0f, 1.0f)}, {blackColor, AColor(0.0f, 0.0f, 0.0f, 0.0f)}}, min,
                 max);
}

} // namespace LumoTextures
