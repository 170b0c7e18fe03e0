// LightOmni: the omnidirectional point light, falling off as d^−decay, with a
// disc of radius shadowRadius facing the shading point for soft shadows.
#include <cmath>

#include "plugins/lights/base/lumo_light.h"
#include "plugins/sdk/lib_desc.h"

namespace {

using namespace LumoTextures;

class OmniLight : public PhotoPointLight {
public:
  explicit OmniLight(LumoPluginDesc *desc) : PhotoPointLight(desc) {}
  static void params(LumoSDK::Params<OmniLight> p) {
    PhotoPointLight::params(p);
    p.add("decay", &OmniLight::decay, 2.0f);
  }

  float getLightArea() override { return 39.47842f; }

  // The light's position; with a frame (u, v, w around the direction to the
  // light) a point of the disc of radius shadowRadius spanned by u and v.
  Vector samplePoint(const LumoContext &, const Vector &start, float u, float v, float &range,
                     const Vector *frame) override {
    range = 1.0f;
    Vector p = transform.offs;
    if (frame) {
      const float r = std::sqrt(u) * shadowRadius;
      const float phi = 2.0f * float(M_PI) * v;
      p += frame[0] * (std::cos(phi) * r) + frame[1] * (std::sin(phi) * r);
    }
    return p - start;
  }

  Vector getLightVector(const LumoContext &rc) override { return lightVectorAtOrigin(rc); }

  // d^−decay. At the light's own position the squared distance is held at
  // 1e-12, so the attenuation stays finite.
  Color getAttenuation(const LumoContext &rc) override {
    const Vector d = lightVectorAtOrigin(rc);
    const float d2 = std::fmax(dotf(d, d), 1e-12f);
    // Inverse-square decay, the usual one, is pow's exponent 1: the distance
    // squared itself, without the call.
    const float e = decay * 0.5f;
    const float a = 1.0f / (e == 1.0f ? d2 : std::pow(d2, e));
    return Color(a, a, a);
  }

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationOmni(rc, brdf, irradiance);
  }
  void emitPhoton(LumoContext &rc, float k) override { emitOmniPhoton(rc, k); }
  void getEmissionPdf(LumoContext &, float &area, float &direction) override { omniEmissionPdf(area, direction); }

  float decay;
};

struct LightOmniDesc : LumoSDK::TypeDesc<OmniLight> {
  LightOmniDesc() : TypeDesc("LightOmni", 2004102150, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightOmni", "Omni light plugin for Lumo", LightOmniDesc);

} // namespace
