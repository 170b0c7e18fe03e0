// BRDFSampler and BSDFSampler: how light is reflected at one shading point,
// and the per-point object a BSDF provider hands the core. The secondary-ray
// bodies (traceForward, traceBSDFForward, getVolume) and the two non-virtual
// helpers are the core's; plug-ins link against them.
//
// A sampler belongs to the render thread that asked for it and lives from
// newBSDF to deleteBSDF. Directions are unit world vectors; densities are
// 2*pi times the density per solid angle (uniform hemisphere 1, cosine lobe
// 2 cos), 1e18 marking a delta direction.
#pragma once

#include <cstdint>

#include "utils/math/math.h"

namespace LUtils {

class LumoContext;
class LumoVolume;

// The side of the surface a BRDF is wanted for.
enum BSDFSide { BSDFSideFront = 0, BSDFSideBack = 1 };

// The render channels that a BRDF's secondary rays feed: up to eight channel
// aliases, written with the weighted colours of the rays.
struct RenderChannelsInfo {
  int count = 0;
  int aliases[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  // The channels of reflection rays and of refraction rays.
  static RenderChannelsInfo reflectChannels;
  static RenderChannelsInfo refractChannels;
};

// Evaluation flags the core passes to eval: bit 1 diffuse, bit 2 specular
// (a light's affectDiffuse and affectSpecular), bit 8 forces shadow rays.
constexpr int brdfEvalDiffuse = 1;
constexpr int brdfEvalSpecular = 2;
constexpr int brdfEvalShadows = 8;
// The density of a delta direction.
constexpr float deltaDensity = 1e18f;

// The 18 operations keep this order; reflective models add theirs after
// getSelfIllumination. lightMult arguments are multiplied by what the BRDF
// passes on to the layers below it.
class BRDFSampler {
public:
  // 1. The diffuse reflectance scaled by lightMult.
  virtual Color getDiffuseColor(Color &lightMult) = 0;
  // 2. The normal GI lighting uses: the context's diffuse normal.
  virtual Vector getDiffuseNormal(const LumoContext &rc);
  // 3. The factor applied to direct light.
  virtual Color getLightMult(Color &lightMult) = 0;
  // 4. Light reflected towards the viewer for light arriving along dir (unit,
  // towards the light): lightColor after shadowing, origLightColor without,
  // probLight the light's density for dir, flags brdfEval*.
  virtual Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                     float probLight, int flags) = 0;
  // 5. Scales what the BRDF has gathered.
  virtual void multiplyLight(float) {}
  // 6. Direct lighting of the point is done.
  virtual void lightFinished(int) {}
  // 7.
  virtual bool isActive() { return true; }
  // 8. Traces the BRDF's own secondary rays into the context's result (core).
  virtual void traceForward(LumoContext &rc, int flags);
  // 9. Sampled directions wanted at this point; 0 none.
  virtual int getNumSamples(const LumoContext &, int) { return 0; }
  // 10.
  virtual Color getTransparency(const LumoContext &) { return Color(0.0f); }
  // 11. What passes the BRDF when c arrives.
  virtual Color passColor(const LumoContext &, const Color &c) { return c; }
  // 12. max(0, 1 - getTransparency) per channel, not clamped above.
  virtual Color getOpacity(const LumoContext &rc, int) {
    const Color t = getTransparency(rc);
    return Color(t.r < 1.0f ? 1.0f - t.r : 0.0f, t.g < 1.0f ? 1.0f - t.g : 0.0f, t.b < 1.0f ? 1.0f - t.b : 0.0f);
  }
  // 13. A child context for the BRDF's own rays, or null; samplerId is the
  // identifier the deterministic sampler draws its values under.
  virtual LumoContext *getNewContext(const LumoContext &, int &samplerId, int) {
    samplerId = 0;
    return nullptr;
  }
  // 14. Prepares the child for one ray chosen with uc in [0, 1); the ray's
  // weight, 0 to drop it.
  virtual float setupContext(const LumoContext &, LumoContext &, float, int) { return 0.0f; }
  // 15.
  virtual RenderChannelsInfo *getRenderChannels() { return nullptr; }
  // 16, 17. Compound samplers.
  virtual int getNumSubBRDFs() { return 0; }
  virtual BRDFSampler *getSubBRDF(int, Color &) { return nullptr; }
  // 18. Light the surface emits towards the viewer.
  virtual Color getSelfIllumination(const LumoContext &) { return Color(0.0f); }

  // A value of the deterministic sampler in [0, 1) for dimension dim of the
  // context's current sample.
  float getDMCParam(LumoContext &rc, int dim);

protected:
  ~BRDFSampler() = default;
};

// Derived directly after BRDFSampler in a concrete sampler. The three
// operations keep this order.
class BSDFSampler {
public:
  // 1. The BRDF for side; null: nothing to shade.
  virtual BRDFSampler *getBRDF(BSDFSide side) = 0;
  // 2. The rest of the shading of the point (core), added to the direct
  // light the caller has written into the result colour (evalLight of this
  // sampler): self-illumination, the BRDF's rays and GI, transparency and
  // volumes, each within the render's depth limits.
  virtual void traceBSDFForward(LumoContext &rc, int flags);
  // 3. The volume behind the surface (core: the context's current one).
  virtual LumoVolume *getVolume(const LumoContext &rc);

  // The transparency of the sampler from its BRDF for the context's side.
  Color getBSDFTransparency(const LumoContext &rc);

protected:
  ~BSDFSampler() = default;
};

} // namespace LUtils
