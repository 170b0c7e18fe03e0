// The sun's two samplers and the shading-point rules they share: SunSampler,
// which sampleIllumination hands the core's DMC sampler for one call, and
// SunLightSampler, the pooled light sampler through which the core places
// the shadow rays itself. Both live on one render thread and only read the
// model, which the light rebuilds at frame begin while nothing samples.
#pragma once

#include <cstdint>

#include "lumo/lumo_context.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/light_interface.h"
#include "plugins/lights/sunsky/sun_sky_model.h"

namespace LumoTextures {

using LUtils::BRDFSampler;
using LUtils::LumoContext;

// The sampler id the sun hands the DMC sampler: the bits of the float
// 1.7207347e-06. The core takes any 32-bit value as an id; this one keeps
// the sun's sample sequences those of the scenes rendered before.
constexpr uint32_t sunSamplerId = 0x35E6F3FFu;
// Cosines of the disc radius above this make the sun a point: no
// soft-shadow samples and a delta density.
constexpr float sunPointCosine = 0.999999f;

// The unit direction to the disc point of the values u (the cosine from
// the centre, uniform over the cap, so uniform in solid angle) and v
// (around the centre).
Vector sunDiscDirection(const SunSkyModel &m, float u, float v);
// The whole disc is below the horizon of the normal n.
bool sunBelowHorizon(const SunSkyModel &m, const Vector &n);
// 2π × the disc's solid-angle density, 1e18 for a point sun.
float sunDiscDensity(const SunSkyModel &m);
// sunDiscDensity where a ray may see the disc (not invisible, not a GI
// ray), else 1e18: the density the BRDF weighs its own samples against.
float sunLightDensity(const SunSkyModel &m, const LumoContext &rc);
// Diffuse and specular; GI rays lose the specular part where the sequence
// takes reflective caustics another way.
int sunShadeFlags(const LumoContext &rc);
// Soft-shadow samples per side: shadowSubdivs, 0 for a point sun and in a
// prepass that does not ask lights for their samples.
int sunSampleSubdivs(const SunSkyModel &m, const LumoContext &rc);
// The shading point, moved along the normal by shadowBias unless the hit
// kind says the point takes no bias.
Vector sunShadowStart(const SunSkyModel &m, const LumoContext &rc);
// 2 × the sun's irradiance: the colour of one light sample.
inline Color sunSampleColor(const SunSkyModel &m) { return m.sunIrradiance * 2.0f; }
// The light-sample context of the shading point, weighted by the BRDF's
// multiplier of the sun's light, with its direction differentials zero
// (the sun is at infinity). Null when the thread spawns nothing.
LumoContext *newSunSampleContext(const SunSkyModel &m, LumoContext &rc, BRDFSampler &brdf, const Color &light);

// One sample of the disc: its shadow ray in the sample context and the
// BRDF's answer to the lit and unlit colours.
class SunSampler final : public LUtils::AdaptiveColorSampler {
public:
  void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int extra) override;
  void multResult(float k) override;

  const SunSkyModel *model = nullptr;
  BRDFSampler *brdf = nullptr;
  Vector start{0.0f, 0.0f, 0.0f};
  Color color{0.0f};
  float density = 1e18f;
  int flags = 0;
  bool shadows = true;
};

// Set up by sample for one shading point, read by the calls after it;
// model and shadows are set when the pool hands the sampler out.
class SunLightSampler : public LUtils::LightSampler {
public:
  int getSubdivs(const LumoContext &rc, BRDFSampler &brdf) override;
  LumoContext *sample(LumoContext &rc, BRDFSampler &brdf, int &samplerId, int &flags) override;
  float sampleDMC(LumoContext &rc, LumoContext &child, float u) override;
  void shadowFactor(LumoContext &child, LUtils::LightSampleRecord &out) override;
  float getDirectionPdf(const LumoContext &, const Vector &) override { return 1e18f; }

  const SunSkyModel *model = nullptr;
  bool shadows = true;
  Vector start{0.0f, 0.0f, 0.0f};
  int flags = 0;
};

} // namespace LumoTextures
