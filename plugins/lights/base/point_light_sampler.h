// The two samplers of the point lights: SoftPointShadowSampler, which the
// light hands to the core's DMC sampler for one sampleIllumination call, and
// PhotoPointLightSampler, the pooled light sampler through which the core
// places the shadow rays itself. Both live on one render thread.
#pragma once

#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/light_interface.h"
#include "utils/math/math.h"

namespace LumoTextures {

using LUtils::BRDFSampler;
using LUtils::Color;
using LUtils::LumoContext;
using LUtils::Vector;

class PhotoPointLight;

// One sample: a point of the light from samplePoint, the shadow segment to it
// in the child context, the lit and unshadowed colours through the BRDF.
class SoftPointShadowSampler : public LUtils::AdaptiveColorSampler {
public:
  void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int extra) override;
  void multResult(float k) override;

  Vector start{0.0f, 0.0f, 0.0f};
  Vector centreDir{0.0f, 0.0f, 0.0f}; // set only when areaSpeculars is off
  PhotoPointLight *light = nullptr;
  BRDFSampler *brdf = nullptr;
  Color atten{1.0f, 1.0f, 1.0f};
  const Vector *frame = nullptr; // u, v, w or null
  int flags = 0;
};

// Fields are rewritten by every sample call; light is set when the pool
// hands the sampler out.
class PhotoPointLightSampler : public LUtils::LightSampler {
public:
  LumoContext *sample(LumoContext &rc, BRDFSampler &brdf, int &samplerId, int &flags) override;
  float sampleDMC(LumoContext &rc, LumoContext &child, float u) override;
  void shadowFactor(LumoContext &child, LUtils::LightSampleRecord &out) override;
  float getDirectionPdf(const LumoContext &, const Vector &) override { return 1e18f; }

  PhotoPointLight *light = nullptr;
  int flags = 0;
  Color atten{1.0f, 1.0f, 1.0f};
  Vector start{0.0f, 0.0f, 0.0f};
};

} // namespace LumoTextures
