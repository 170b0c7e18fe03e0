// The falloff directions and values, the Fresnel reflectance through the
// refracted direction, and the blend amount TexFalloff takes from them.
#include "plugins/textures/TexMax/tex_falloff.h"

#include <cmath>

#include "lumo/frame_data.h"
#include "lumo/plugin_renderer.h"
#include "plugins/textures/base/shading_point.h"

namespace LumoTextures {

namespace {

// Computes a blend amount from the angle between a chosen direction and the surface normal, from
// Fresnel reflectance, or from the distance to the camera. TexFalloff asks for it through
// blendValue, which prefers a connected blend_input and otherwise evaluates the embedded
// TexFalloffFloat. That part picks the direction by directionType and turns it into a number by
// type. The constant names the type that also needs special treatment in clamping and in the
// bounds.
constexpr int falloffDistanceBlend = 4;

// Products are summed in double, so that nearly perpendicular vectors lose less to cancellation.
double falloffDot(const Vector &a, const Vector &b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

Vector falloffCross(const Vector &a, const Vector &b) {
  return Vector(float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
                float(double(a.x) * b.y - double(a.y) * b.x));
}

// The camera position of the frame rc is rendered in; the origin without
// frame data.
Vector falloffCameraPosition(const LumoContext &rc) {
  const LUtils::LumoFrameData *fd = rc.renderer ? rc.renderer->getFrameData() : nullptr;
  return fd ? fd->camToWorld.offs : Vector(0.0f, 0.0f, 0.0f);
}

} // namespace

// Expects unit vectors. The direction is flipped to the normal's side, so both faces of a surface
// give the same result; the refracted direction t then supplies the second cosine for the
// unpolarised Fresnel formula.
float falloffFresnel(const Vector &dIn, const Vector &n, float ior) {
  Vector d = dIn;
  if (falloffDot(d, n) < 0.0) d = -d;
  const Vector v = -d;
  const Vector c = falloffCross(n, v);
  const float s2 = dotf(c, c);
  Vector t = v;
  // Near normal incidence the cross product almost vanishes and gives no usable tangent, so t
  // stays equal to v.
  if (s2 >= 1e-6f) {
    const bool entering = falloffDot(n, v) < 0.0;
    const float sinI = std::sqrt(s2);
    // (n x v) x n is the part of v along the surface; dividing by its length sinI makes it a unit
    // vector.
    const Vector tangent = falloffCross(c, n) / sinI;
    float sinT = entering ? sinI / ior : sinI * ior;
    float cosT;
    if (sinT <= 1.0f) {
      const float k = std::sqrt(1.0f - sinT * sinT);
      cosT = entering ? -k : k;
      t = normalize(n * cosT + tangent * sinT);
    } else if (entering) {
      // Past the critical angle a ray from the denser side keeps a fixed
      // refraction angle instead of reflecting totally.
      sinT = 0.95f;
      // This is -sqrt(1 - 0.95 * 0.95), the cosine that goes with the fixed sine.
      cosT = float(-0.31224992871284485);
      t = normalize(n * cosT + tangent * sinT);
    } else {
      t = v - n * float(2.0 * falloffDot(n, v));
    }
  }
  // Equal media reflect nothing; testing this first also gives 0 at grazing angles, where the test
  // further down would return 1.
  if (std::fabs(ior - 1.0f) < 1e-6f) return 0.0f;
  const double ci = -falloffDot(v, n), ct = -falloffDot(t, n);
  // Rounding can push a cosine just above 1; the closed form for normal incidence is used then. An
  // ior of 1.6 gives (0.6 / 2.6)^2, about 0.053.
  if (ci > 1.0 || ct > 1.0) {
    const float r = (ior - 1.0f) / (1.0f + ior);
    return r * r;
  }
  // Grazing incidence (and the critical angle) reflect everything: the
  // ratios below have no value there.
  if (!(ci > 0.0) || !(ct > 0.0)) return 1.0f;
  const double a = (ct / ci) * ior, b = (ci / ct) * ior;
  const double rs = (a - 1.0) / (a + 1.0), rp = (b - 1.0) / (b + 1.0);
  return float(0.5 * (rs * rs + rp * rp));
}

void TexFalloff::params(LumoSDK::Params<TexFalloff> p) {
  using T = TexFalloff;
  using F = TexFalloffFloat;
  Blending_Texture_3d::params(p);
  // Parameters added through f are stored in the embedded falloff member but belong to the same
  // plugin as those added through p.
  LumoSDK::Params<F> f = p.in(&T::falloff);
  f.add("type", &F::type, 0,
        "Type (0 - towards/away, 1 - perpendicular/parallel, 2 - Fresnel, 3 - shadow/light, 4 - distance blend)");
  f.add("direction_type", &F::directionType, 0,
        "Direction type (0 - viewZ, 1 - viewX, 2 - viewY, 3 - explicit, 4 - localX, 5 - localY, 6 - localZ, 7 - "
        "worldX, 8 - worldY, 9 - worldZ)");
  f.add("fresnel_ior", &F::fresnelIor, 1.6f, "IOR for the Fresnel falloff type");
  p.add("dist_extrapolate", &T::distExtrapolate, false, "Extrapolate for the distance blend falloff type");
  f.add("dist_near", &F::distNear, 0.0f, "Near distance for the distance blend falloff type");
  f.add("dist_far", &F::distFar, 100.0f, "Far distance for the distance blend falloff type");
  f.add("explicit_dir", &F::explicitDir, Vector(0.0f, 0.0f, 1.0f), "Direction for the explicit direction type");
  p.output("blend_output", &T::falloff, "The blending amount, based on the parameters");
  f.add("blend_input", &F::blendInput, "If specified, the final blending amount will be taken from this texture");
}

float TexFalloff::blendValue(const LumoContext &rc, bool &clamp) {
  // Clamping is switched off only for the distance blend with extrapolation, even when blend_input
  // supplies the amount.
  clamp = !(falloff.type == falloffDistanceBlend && distExtrapolate);
  return falloff.blendInput ? falloff.blendInput->getTexFloat(rc) : falloff.getTexFloat(rc);
}

Vector TexFalloffFloat::direction(const LumoContext &rc) const {
  const Vector zero(0.0f, 0.0f, 0.0f);
  const Vector *diff = static_cast<const Vector *>(rc.rayDifferentials);
  switch (directionType) {
  case 0: return -rc.unitDirection;
  // Without ray differentials the direction is zero, which makes type 0 return 0.5 and type 1
  // return 1.
  case 1: return diff ? normalize(diff[2]) : zero;
  case 2: return diff ? -normalize(diff[3]) : zero;
  case 3: return normalize(explicitDir);
  case 4:
  case 5:
  case 6: {
    ObjectShadeInstance *obj = objectMapping(rc);
    if (!obj) return zero;
    Vector axis = zero, out;
    // Types 4, 5 and 6 map to components 0, 1 and 2, so 5 selects the object's y axis, which is
    // then carried to world space.
    axis[directionType - 4] = 1.0f;
    return normalize(obj->objectToWorldVector(out, rc, axis));
  }
  case 7: return Vector(1.0f, 0.0f, 0.0f);
  case 8: return Vector(0.0f, 1.0f, 0.0f);
  case 9: return Vector(0.0f, 0.0f, 1.0f);
  default: return zero;
  }
}

float TexFalloffFloat::getTexFloat(const LumoContext &rc) {
  const Vector &n = rc.normal;
  switch (type) {
  // Gives 0 where the normal points along the direction, 0.5 at a right angle and 1 where it
  // points the opposite way.
  case 0: return float(0.5 - 0.5 * falloffDot(direction(rc), n));
  // The absolute value makes both faces alike: 0 when parallel, 1 when perpendicular.
  case 1: return float(1.0 - std::fabs(falloffDot(direction(rc), n)));
  case 2: return falloffFresnel(direction(rc), n, fresnelIor);
  case falloffDistanceBlend: {
    // Both distances at one place leave no blend to run along.
    if (distNear == distFar) return 0.0f;
    const float dist = (shadingPoint(rc) - falloffCameraPosition(rc)).length();
    // The amount is 1 at the near distance and 0 at the far one: with 0 and 100, a distance of 25
    // gives 0.75 and 150 gives -0.5.
    return (dist - distFar) / (distNear - distFar);
  }
  default: return 0.0f;
  }
}

void TexFalloffFloat::getTexFloatBounds(float &min, float &max) {
  // The distance ratio is not clamped here and can leave 0 to 1 on either side, so the widest
  // range is reported.
  if (type == falloffDistanceBlend) {
    min = -1e18f;
    max = 1e18f;
  } else {
    min = 0.0f;
    max = 1.0f;
  }
}

} // namespace LumoTextures
