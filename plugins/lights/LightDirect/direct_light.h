// DirectLight: parallel light travelling down the transform's −Z axis, over
// the whole −Z side of the light's X–Y plane or, with beamRadius above 0,
// inside a cylinder of that radius round its Z axis. Soft shadows aim at a
// disc of shadowRadius round each point's foot on the light's plane.
#pragma once

#include "plugins/lights/base/lumo_light.h"

namespace LumoTextures {

class DirectLight : public PhotoPointLight {
public:
  explicit DirectLight(LumoPluginDesc *desc) : PhotoPointLight(desc) {}
  static void params(LumoSDK::Params<DirectLight> p);

  // 1 without a beam, else the beam's disc times π.
  float getLightArea() override;
  // The base's, then the squared beam radius and the unit light direction.
  void frameBegin(LumoRenderer *renderer) override;
  Vector getLightVector(const LumoContext &) override { return direction; }
  // 1 on the −Z side of the light's plane (the plane itself included) and
  // inside the beam, else 0; no falloff.
  Color getAttenuation(const LumoContext &rc) override;
  // From start to its foot on the light's plane, jittered over the shadow
  // disc; zero on the +Z side. range is 1 (the ray ends on the plane) with a
  // beam, 1e18 without.
  Vector samplePoint(const LumoContext &rc, const Vector &start, float u, float v, float &range,
                     const Vector *frame) override;
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationNoFrame(rc, brdf, irradiance);
  }

  // A beam of no width carries no power: it sends no photons, rather than
  // photons of zero energy with an infinite area density.
  int getNumPhotons() override;
  int getNumCausticPhotons() override;
  void emitPhoton(LumoContext &rc, float scale) override;
  void getEmissionPdf(LumoContext &rc, float &area, float &dir) override;

  bool hasBeam() const;
  // 1 / (π r²); 1e18 without a beam.
  float areaDensity() const;

  float beamRadius = 0.0f;
  float beamRadius2 = 0.0f;
  Vector direction{0.0f, 0.0f, 1.0f};
};

} // namespace LumoTextures
