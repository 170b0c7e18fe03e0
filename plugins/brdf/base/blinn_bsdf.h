// BlinnBSDF and WardBSDF: anisotropic glossy reflection with a Blinn
// (cos-power half vector) or a Ward lobe, their anisotropy frame, highlights
// from lights and sampled reflection rays.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "plugins/brdf/base/reflective_model.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;
class UVWGenInterface;

// What initBRDF hands the model for one point.
struct GlossyInputs {
  Color color{1.0f};
  Color transparency{0.0f};
  float hilightGlossiness = 0.8f;
  float reflectionGlossiness = 0.8f;
  int subdivs = 8;
  float cutoff = 0.01f;
  // Whether a back-side hit reflects.
  int backSide = 0;
  float anisotropy = 0.0f;
  UVWGenInterface *uvwgen = nullptr;
  // Radians.
  float rotation = 0.0f;
  // World direction the anisotropy frame is built around when no uvw space
  // is given (u = n x direction).
  Vector anisotropyDirection{0.0f, 0.0f, 1.0f};
  // Set: the frame stays on the shading normal even when the viewer is
  // below it (otherwise the geometric normal takes over there).
  int frameOnShadingNormal = 0;
  int sideFlag = 1;
  int traceReflections = 1;
  int samplerId = 0;
};

struct ReflectiveParamValues;
struct GlossyParamValues;

// The inputs of the reflective and glossy tables at the context's point:
// both glossiness values by Float blend, colour and transparency by Colour
// blend (weight 1). Without maps no texture is read; without glossy effects
// both glossiness values are 1 (a mirror without highlights).
GlossyInputs glossyInputsOf(LumoContext &rc, const ReflectiveParamValues &r, const GlossyParamValues &g, int flags,
                            bool maps = true, bool glossyEffects = true);

class BlinnBSDF : public ReflectiveBRDFSampler, public BSDFSampler {
public:
  // An inactive model (see reflectiveSetup) keeps a black filter, no samples
  // and mirror exponents, whatever the pooled object held before.
  void setup(LumoContext &rc, const GlossyInputs &in);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override;
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  int getNumSamples(const LumoContext &rc, int) override;
  Color getTransparency(const LumoContext &) override { return transparency; }
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;
  RenderChannelsInfo *getRenderChannels() override { return &RenderChannelsInfo::reflectChannels; }

  Vector sampleDirection(float s1, float s2, const Vector &viewDir, float &prob) override;
  float getDirectionProb(const Vector &dir, const Vector &viewDir) override;
  float getModelParam(float glossiness) override;

  // Like the diffuse model: with the side flag the hit's own side only,
  // without it the front only.
  BRDFSampler *getBRDF(BSDFSide side) override;

  Color reflectionFilter{0.0f};
  Color transparency{0.0f};
  float hilightParam = -1.0f;
  float reflectionParam = -1.0f;
  int numSamples = 0;
  Vector normal{0.0f, 0.0f, 1.0f};
  Vector gnormal{0.0f, 0.0f, 1.0f};
  // The lobe frame (u, v scaled by the anisotropy) and its inverse.
  Vector u{1.0f, 0.0f, 0.0f}, v{0.0f, 1.0f, 0.0f}, n{0.0f, 0.0f, 1.0f};
  Matrix inverseFrame{Matrix(1)};
  int inactive = 1;
  int backHit = 0;
  int sideFlag = 0;
  int traceReflections = 1;
  float anisotropy = 0.0f;
  float rotation = 0.0f;
  Vector anisotropyDirection{0.0f, 0.0f, 1.0f};
  UVWGenInterface *uvwgen = nullptr;
  int samplerId = 0;

protected:
  void buildFrame(const LumoContext &rc, const Vector &frameNormal);
};

// The Ward lobe over the Blinn model's frame and operations; its parameters
// are roughnesses (1 - g)^2, a roughness of 0 reflecting as a mirror.
class WardBSDF : public BlinnBSDF {
public:
  Vector sampleDirection(float s1, float s2, const Vector &viewDir, float &prob) override;
  float getDirectionProb(const Vector &dir, const Vector &viewDir) override;
  float getModelParam(float glossiness) override;
};

} // namespace LUtils
