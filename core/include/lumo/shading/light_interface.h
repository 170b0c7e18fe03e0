// The light interface (EXT_LIGHT) that light plug-ins offer the core, the
// light sampler through which the core places shadow rays itself, and the
// records that go with them. Light colours carry pi: a Lambert BRDF of
// reflectance rho lit by colour L from direction l gives rho * max(0, n.l) * L.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class BRDFSampler;
class LumoContext;

// An irradiance-map sample being filled: the light colour and three gradient
// vectors as packed shared-exponent words.
struct IrradSample {
  uint32_t light = 0;
  uint32_t gradient[3] = {0, 0, 0};
};

// One light sample, as a light sampler's shadowFactor gives it.
struct LightSampleRecord {
  Color shadowed{0.0f};            // the light after shadowing
  Color unshadowed{0.0f};          // the light without shadowing
  float density = 1e18f;           // 2 pi x the solid-angle density; 1e18 a delta direction
  int flags = 0;                   // evaluation flags for the BRDF (brdfEval*)
  Vector point{0.0f, 0.0f, 0.0f};  // the sampled light point
  Vector normal{0.0f, 0.0f, 0.0f}; // the light's normal there, zero for points
};

// A light's per-point sampler, taken with newLightSampler and given back
// with deleteLightSampler on the same render thread. The virtual operations
// keep this order; eval and getDMCParam are the core's.
class LightSampler {
public:
  virtual ~LightSampler() = default;
  // Samples the light asks for; 0 lets the core choose.
  virtual int getSubdivs(const LumoContext &, BRDFSampler &) { return 0; }
  // Prepares sampling for the point: a sample context (newSampleContext) or
  // null when the light gives nothing here. samplerId is the light's id;
  // flags come in with bit 8 to force shadows and go out as the evaluation
  // flags, bit 8 meaning the core must trace shadow rays.
  virtual LumoContext *sample(LumoContext &rc, BRDFSampler &brdf, int &samplerId, int &flags) = 0;
  // Sets up the shadow ray of one sample with the value u in the sample
  // context: its origin, unit direction, light vector and the segment
  // [nearT, farT] along the light vector. 1 when there is a ray to trace, 0
  // when the sample gives nothing.
  virtual float sampleDMC(LumoContext &rc, LumoContext &child, float u) = 0;
  // The light of the sample after the core traced its shadow ray (the
  // child's opacity holds what blocked it).
  virtual void shadowFactor(LumoContext &child, LightSampleRecord &out) = 0;
  // The light's density (2 pi scale) for direction dir from the context's point.
  virtual float getDirectionPdf(const LumoContext &rc, const Vector &dir) = 0;

  // The core's evaluation of the light at the point through brdf: sample,
  // the deterministic sampler's sampleDMC loop, shadow rays, shadowFactor and
  // BRDFSampler::eval, averaged.
  Color eval(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance);
  // A value of the deterministic sampler in [0, 1) for dimension dim of the
  // context's current sample.
  float getDMCParam(LumoContext &ctx, int dim);
};

// EXT_LIGHT, offered by every light. Called from render threads. The
// operations keep this order.
class LightInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_LIGHT; }
  const char *getInterfaceName() override { return "EXT_LIGHT"; }
  // The light's direct light at the context through brdf (null irradiance:
  // final shading; else an irradiance-map sample being filled).
  virtual Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) = 0;
  virtual int getNumPhotons() { return 0; }
  virtual int getNumCausticPhotons() { return 0; }
  // Sets the context's ray and photon power for one photon.
  virtual void emitPhoton(LumoContext &, float) {}
  // Area and direction densities of a hit on the light.
  virtual void getEmissionPdf(LumoContext &, float &areaDensity, float &directionDensity) {
    areaDensity = 1e18f;
    directionDensity = 1e18f;
  }
  virtual LightSampler *newLightSampler(LumoContext &) { return nullptr; }
  virtual void deleteLightSampler(LumoContext &, LightSampler *) {}
};

} // namespace LUtils
