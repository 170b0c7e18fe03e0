// LightSpot: a point light shining down its −Z axis inside a cone, with a
// penumbra band at the edge (linear in angle or smooth in cosine), four barn
// doors, a free distance decay and a disc of radius shadowRadius in its X–Y
// plane for soft shadows.
#include <algorithm>
#include <cmath>

#include "plugins/lights/base/light_math.h"
#include "plugins/lights/base/lumo_light.h"
#include "plugins/sdk/lib_desc.h"

namespace {

using namespace LumoTextures;

// A band of angles (lo, hi), lo ≤ hi: 1 before it, 0 after it, linear across.
// A band of no width is 1 before its bound and 0 from it on, never 0 / 0.
struct AngleBand {
  float lo = 0.0f, hi = 0.0f;
  static AngleBand between(float a, float b) { return {std::min(a, b), std::max(a, b)}; }
  float ramp(float angle) const {
    if (angle < lo) return 1.0f;
    if (!(angle < hi)) return 0.0f;
    return (hi - angle) / (hi - lo);
  }
};

class SpotLight : public PhotoPointLight {
public:
  explicit SpotLight(LumoPluginDesc *desc) : PhotoPointLight(desc) {}
  static void params(LumoSDK::Params<SpotLight> p) {
    using S = SpotLight;
    PhotoPointLight::params(p);
    p.add("coneAngle", &S::coneAngle, 1.0f, "The entire spot cone, in radians");
    p.add("penumbraAngle", &S::penumbraAngle, 0.0f,
          "The penumbra region, in radians; positive is outside the spot cone; negative is inside");
    p.add("falloffType", &S::falloffType, 0,
          "The type of transition in the penumbra region; 0 - linear; 1 - smooth cubic");
    p.add("decay", &S::decay, 2.0f);
    p.add("barnDoor", &S::barnDoor, false, "true to produce a barn door effect.");
    p.add("barnDoorLeft", &S::barnDoorLeft, 20.0f, "angle between the light direction and the left barn door");
    p.add("barnDoorRight", &S::barnDoorRight, 20.0f, "angle between the light direction and the right barn door");
    p.add("barnDoorTop", &S::barnDoorTop, 20.0f, "angle between the light direction and the top barn door");
    p.add("barnDoorBottom", &S::barnDoorBottom, 20.0f, "angle between the light direction and the bottom barn door");
  }

  // From the whole angles as set, so the area holds at any time of the frame.
  float getLightArea() override { return spotLightArea(coneAngle + penumbraAngle, coneAngle - penumbraAngle); }

  // The beam's bounds, once a frame, after the base has converted the units
  // with the whole angles. An inner penumbra wider than the cone is cut to it.
  void frameBegin(LumoRenderer *renderer) override {
    pointFrameSetup(renderer);
    float penumbra = penumbraAngle;
    if (penumbra < 0.0f && coneAngle < -penumbra) penumbra = -coneAngle;
    const float h = coneAngle * 0.5f;
    cosHalfCone = std::cos(h);
    cone = AngleBand::between(h, h + penumbra);
    cosInner = std::cos(cone.lo);
    cosOuter = std::cos(cone.hi);
    doorLeft = AngleBand::between(barnDoorLeft, barnDoorLeft + penumbra);
    doorRight = AngleBand::between(barnDoorRight, barnDoorRight + penumbra);
    doorTop = AngleBand::between(barnDoorTop, barnDoorTop + penumbra);
    doorBottom = AngleBand::between(barnDoorBottom, barnDoorBottom + penumbra);
  }

  Vector samplePoint(const LumoContext &, const Vector &start, float u, float v, float &range,
                     const Vector *) override {
    range = 1.0f;
    const float r = std::sqrt(u) * shadowRadius;
    const float psi = 2.0f * float(M_PI) * v;
    const Vector p = transform.offs + transform.m.f[0] * (r * std::cos(psi)) + transform.m.f[1] * (r * std::sin(psi));
    return p - start;
  }

  Vector getLightVector(const LumoContext &rc) override { return lightVectorAtOrigin(rc); }

  // The beam and door factors over |v|^decay. The squared distance is held at
  // 1e-12 so a point at the light stays finite.
  Color getAttenuation(const LumoContext &rc) override {
    const Vector v = lightVectorAtOrigin(rc);
    Vector l = invTransform.m * v;
    const float len = l.length();
    if (len > 1e-12f) l = l / len;
    float f = coneFactor(std::fmin(std::fmax(l.z, -1.0f), 1.0f));
    if (barnDoor && f > 0.0f) f *= doorFactor(l);
    const float d2 = std::fmax(dotf(v, v), 1e-12f);
    const float a = f / std::pow(d2, decay * 0.5f);
    return Color(a, a, a);
  }

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationNoFrame(rc, brdf, irradiance);
  }
  void emitPhoton(LumoContext &rc, float k) override { emitConePhoton(rc, k, cosHalfCone); }
  void getEmissionPdf(LumoContext &, float &area, float &direction) override {
    coneEmissionPdf(cosHalfCone, area, direction);
  }

  float coneAngle;
  float penumbraAngle;
  int falloffType;
  float decay;
  int barnDoor;
  float barnDoorLeft, barnDoorRight, barnDoorTop, barnDoorBottom;

private:
  // lz: the cosine between −Z and the direction from the light to the point.
  float coneFactor(float lz) const {
    if (falloffType == 0) return cone.ramp(std::acos(lz));
    if (lz > cosInner) return 1.0f;
    const float w = cosInner - cosOuter;
    if (!(w > 0.0f) || !(lz > cosOuter)) return 0.0f;
    return smoothStep((lz - cosOuter) / w);
  }
  // Directions in the plane of a door pair's hinge have no angle to either
  // door: they get nothing.
  float doorFactor(const Vector &l) const {
    if (l.x * l.x + l.z * l.z < 1e-6f || l.y * l.y + l.z * l.z < 1e-6f) return 0.0f;
    const float bh = std::atan2(l.x, l.z), bv = std::atan2(l.y, l.z);
    const float h = std::min(doorLeft.ramp(-bh), doorRight.ramp(bh));
    const float v = std::min(doorTop.ramp(-bv), doorBottom.ramp(bv));
    return h * v;
  }

  float cosHalfCone = 1.0f;
  AngleBand cone;
  float cosInner = 1.0f, cosOuter = 1.0f;
  AngleBand doorLeft, doorRight, doorTop, doorBottom;
};

struct LightSpotDesc : LumoSDK::TypeDesc<SpotLight> {
  LightSpotDesc() : TypeDesc("LightSpot", 2005040411, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightSpot", "Spot light plugin for Lumo", LightSpotDesc);

} // namespace
