// LightDirect: parallel light travelling down the transform's −Z axis, over
// the whole −Z side of the light's X–Y plane or, with beamRadius above 0,
// inside a cylinder of that radius round its Z axis. Soft shadows aim at a
// disc of shadowRadius round each point's foot on the light's plane.
#include <cmath>

#include "plugins/lights/base/lumo_light.h"
#include "plugins/sdk/lib_desc.h"

namespace {

using namespace LumoTextures;

// Below this a beam counts as unbounded for shadow rays, area and photons.
constexpr float kNoBeam = 1e-6f;
constexpr float kDirectPi = 3.1415927f;

class DirectLight : public PhotoPointLight {
public:
  explicit DirectLight(LumoPluginDesc *desc) : PhotoPointLight(desc) {}
  static void params(LumoSDK::Params<DirectLight> p) {
    PhotoPointLight::params(p);
    p.add("beamRadius", &DirectLight::beamRadius, 0.0f, "0.0 if the light has no beam radius");
  }

  float getLightArea() override { return hasBeam() ? beamRadius * beamRadius * 9.869605f : 1.0f; }

  void frameBegin(LumoRenderer *renderer) override {
    pointFrameSetup(renderer);
    beamRadius2 = beamRadius * beamRadius;
    const Vector &z = transform.m.f[2];
    const float len = z.length();
    direction = len > 0.0f ? z / len : z;
  }

  Vector getLightVector(const LumoContext &) override { return direction; }

  // A plane test and a squared distance in light space; no falloff.
  Color getAttenuation(const LumoContext &rc) override {
    const Vector q = invTransform * rc.hitPoint;
    if (q.z > 0.0f) return Color(0.0f);
    if (beamRadius2 > 0.0f && beamRadius2 < q.x * q.x + q.y * q.y) return Color(0.0f);
    return Color(1.0f, 1.0f, 1.0f);
  }

  // The point's foot on the light's plane, jittered over the shadow disc.
  // Without a beam the shadow ray goes on past the plane.
  Vector samplePoint(const LumoContext &, const Vector &start, float u, float v, float &range,
                     const Vector *) override {
    range = hasBeam() ? 1.0f : 1e18f;
    const Vector q = invTransform * start;
    if (q.z > 0.0f) return Vector(0.0f, 0.0f, 0.0f);
    const float rho = std::sqrt(u) * shadowRadius, psi = 2.0f * kDirectPi * v;
    const float qx = q.x + rho * std::cos(psi), qy = q.y + rho * std::sin(psi);
    return transform.offs + transform.m.f[0] * qx + transform.m.f[1] * qy - start;
  }

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationNoFrame(rc, brdf, irradiance);
  }

  // A beam of no width carries no power: it sends no photons rather than
  // photons of zero energy with an infinite area density.
  int getNumPhotons() override { return hasBeam() ? PhotoPointLight::getNumPhotons() : 0; }
  int getNumCausticPhotons() override { return hasBeam() ? PhotoPointLight::getNumCausticPhotons() : 0; }

  void emitPhoton(LumoContext &rc, float scale) override {
    const PhotonSamples s = drawPhotonSamples(rc);
    const float rho = std::sqrt(s.u1) * beamRadius, phi = 2.0f * kDirectPi * s.u2;
    const Vector origin =
        transform.offs + transform.m.f[0] * (rho * std::cos(phi)) + transform.m.f[1] * (rho * std::sin(phi));
    const Color power = color * (beamRadius2 * 0.5f * 1.4142135f * scale);
    startPhoton(rc, s, origin, -direction, power, areaDensity(), 1.0f);
  }

  void getEmissionPdf(LumoContext &rc, float &area, float &dir) override {
    area = areaDensity();
    const Vector d = rc.unitDirection - direction;
    dir = dotf(d, d) < 1e-6f ? 1.0f : 1e18f;
  }

  float beamRadius = 0.0f;

private:
  bool hasBeam() const { return beamRadius >= kNoBeam; }
  float areaDensity() const { return hasBeam() ? 1.0f / (kDirectPi * beamRadius * beamRadius) : 1e18f; }

  float beamRadius2 = 0.0f;
  Vector direction{0.0f, 0.0f, 1.0f};
};

struct LightDirectDesc : LumoSDK::TypeDesc<DirectLight> {
  LightDirectDesc() : TypeDesc("LightDirect", 2004102100, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightDirect", "Direct light plugin for Lumo", LightDirectDesc);

} // namespace
