// SunLight: the physical sun. Its direction is the transform's Z axis, its
// colour and strength the sun and sky model's for the turbidity, ozone and
// water vapour; the disc's finite size gives soft shadows, and photons leave
// a disc around the transform's offset. It offers its description through
// EXT_SUN so that the sky texture builds the same sun. The light has no
// geometry (it does not answer EXT_GEOM_GEN) and no colour or units of its
// own. frameBegin runs on the core's thread; the light operations run on
// every render thread at once and only read the model, except for the
// calling thread's own sampler list.
#pragma once

#include <memory>

#include "plugins/lights/base/lumo_light.h"
#include "plugins/lights/sunsky/sun_interface.h"
#include "plugins/lights/sunsky/sun_samplers.h"
#include "plugins/lights/sunsky/sun_sky_model.h"
#include "plugins/sdk/per_thread_pool.h"

namespace LumoTextures {

class SunLight : public LumoLight, public LumoSunInterface {
public:
  explicit SunLight(LumoPluginDesc *desc) : LumoLight(desc) {}
  static void params(LumoSDK::Params<SunLight> p);

  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override;

  void getSunParams(double t, SunParams &out, int refresh) override;

  // The parameters, the sun record (scaled by the scene's photometric
  // scale), the model and a sampler list per render thread.
  void frameBegin(LumoRenderer *renderer) override;

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override;
  int getNumPhotons() override { return enabled ? photonSubdivs * photonSubdivs : 0; }
  int getNumCausticPhotons() override { return enabled ? causticSubdivs * causticSubdivs : 0; }
  // From a point of the disc of photon_radius around the transform's offset,
  // photon_emit_distance back along a direction of the sun's cap, so that
  // every photon of one disc point passes through that point moved
  // photon_emit_distance towards the ground; power scaled by k.
  void emitPhoton(LumoContext &rc, float k) override;
  LightSampler *newLightSampler(LumoContext &rc) override;
  void deleteLightSampler(LumoContext &rc, LightSampler *sampler) override;

  // Null until the first frame begin.
  const SunSkyModel *getModel() const { return model.get(); }

  Transform transform;
  float shadowBias;
  float turbidity;
  float ozone;
  float waterVapour;
  float intensityMultiplier;
  float sizeMultiplier;
  int shadowSubdivs;
  float photonRadius;
  float photonEmitDistance;
  Vector upVector;
  int photonSubdivs;
  int causticSubdivs;
  int shadows;
  int invisible;
  int enabled;

private:
  SunParams sun;
  std::unique_ptr<SunSkyModel> model;
  LUtils::BRDFPool<SunLightSampler> samplers;
};

} // namespace LumoTextures
