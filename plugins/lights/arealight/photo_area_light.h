// PhotoAreaLight: the base of the lights with extent. It adds to PhotoLight
// the area parameters, adaptive illumination sampling through a per-point
// area sampler the type supplies, the pooled light samplers the core asks for
// single samples, the shading of rays that hit the light's own surface and
// the per-thread records by which the light knows its own shadow rays.
//
// The core drives renderBegin, frameBegin, frameEnd and renderEnd from one
// thread; between frame begin and frame end every render thread samples at
// once, reading the light and touching only its own pool list and record
// table.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "lumo/shading/dmc_sampler.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/lights/base/lumo_light.h"
#include "utils/containers/table.h"

namespace LumoTextures {

class PhotoAreaLight;

// One sample of an area light at a shading point.
struct AreaLightSample {
  Vector toLight{0.0f, 0.0f, 0.0f}; // shading point to the light point (a direction for distant emitters)
  Vector dir{0.0f, 0.0f, 0.0f};     // unit direction to the light
  Color color{0.0f};
  float cosine = 0.0f; // dir · surface normal
  float pdf = 1e18f;   // 2π × the solid-angle density
  Vector lightPoint{0.0f, 0.0f, 0.0f};
  Vector lightNormal{0.0f, 0.0f, 0.0f};
  // The ray-server id of the light's face the sample lies on; -1 where the
  // type does not say.
  int targetID = -1;
};

// Serves one shading point: prepare fixes the weight of the point, sampleLight
// turns two uniform numbers into a light sample. finite is 0 for an emitter
// at infinity (its samples are directions).
class PhotoAreaLightSampler : public LUtils::AdaptiveColorSampler {
public:
  void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int extra) override;
  void multResult(float k) override;
  // The point's weight; may raise the cut-off weight c. 0: no light here.
  virtual float prepare(LumoContext &rc, float &c) = 0;
  // For a type's prepare, after its own cheap tests and before its set-up:
  // asks the BRDF for its light multiplier now (kept, so that the cut-off
  // test asks it once) and says whether the light is cut off at the point
  // for every cut-off weight c up to bound (prepare then returns 0).
  bool cutOffBefore(const LumoContext &rc, float bound);
  virtual bool sampleLight(LumoContext &rc, float u, float v, AreaLightSample &r) = 0;

  // The adaptive sampling of the prepared point into out.
  void integrate(Color &out, LumoContext &rc, float c);
  // The light of a sample whose shadow ray left child's occlusion and
  // transmitted colour, before the weight.
  Color litColor(const AreaLightSample &r, const LumoContext &child) const;
  // Sets the child's direction differentials for a sample.
  void setDifferentials(const LumoContext &rc, LumoContext &child, const AreaLightSample &r) const;

  BRDFSampler *brdf = nullptr;
  IrradSample *irradiance = nullptr;
  Vector gradient[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  PhotoAreaLight *light = nullptr;
  float weight = 0.0f;
  int finite = 1;
  Vector start{0.0f, 0.0f, 0.0f}; // the shading point moved by the shadow bias
  int mode = 0;
  // The BRDF's multiplier of the light's colour, once asked (cutOffBefore).
  Color lightMult{0.0f};
  bool lightMultKnown = false;
  bool cutOff = false; // by cutOffBefore
  // The point whose record sampleIlluminationWith marked active while it
  // integrates: a shadow ray it spawns is the light's own without the
  // record's lookup (nothing at the point's depth writes it meanwhile).
  const LumoContext *markedPoint = nullptr;

protected:
  ~PhotoAreaLightSampler() = default;
};

// The light sampler the core asks for single samples; pooled per thread.
class PhotoAreaLightSampler1 : public LUtils::LightSampler {
public:
  LumoContext *sample(LumoContext &rc, BRDFSampler &brdf, int &samplerId, int &flags) override;
  float sampleDMC(LumoContext &rc, LumoContext &child, float u) override;
  void shadowFactor(LumoContext &child, LUtils::LightSampleRecord &out) override;
  float getDirectionPdf(const LumoContext &rc, const Vector &dir) override;

  PhotoAreaLight *light = nullptr;
  PhotoAreaLightSampler *area = nullptr;
  AreaLightSample record;
  int mode = 0;
};

using PhotoAreaLightPool = LUtils::BRDFPool<PhotoAreaLightSampler1>;

// While a sampler of the light works for a context, the record of the
// context's thread and depth holds its shading stamp and active 1.
struct LightSampleMark {
  uint32_t stamp = 0;
  int active = 0;
};

class PhotoAreaLight : public PhotoLight {
public:
  // Which of noDecay, lightPortal and doubleSided the type registers.
  enum ConstructionFlag : int { hasNoDecay = 1, hasLightPortal = 2, hasDoubleSided = 4 };

  PhotoAreaLight(LumoPluginDesc *desc, int constructionFlags)
      : PhotoLight(desc), constructionFlags(constructionFlags) {}
  ~PhotoAreaLight() override;

  // The photometric table, then the area rows; the flagged ones only with
  // their construction flag, in the order noDecay, doubleSided, lightPortal.
  static void params(LumoSDK::Params<PhotoAreaLight> p, int constructionFlags);

  // EXT_GEOM_GEN too: the light has a surface.
  PluginInterface *newInterface(uint64_t id) override;

  // Density (2π scale) of direction d from origin o.
  virtual float getDirectionPdf(const Vector &o, const Vector &d) = 0;
  // The emitted colour where the context's ray hit the light, and its transparency.
  virtual void getLightColor(Color &out, const LumoContext &rc, Color &transparency) = 0;
  // An area sampler from the calling thread's pool; null when none.
  virtual PhotoAreaLightSampler *newAreaSampler(LumoContext &) { return nullptr; }
  virtual void deleteAreaSampler(LumoContext &, PhotoAreaLightSampler *) {}

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  LightSampler *newLightSampler(LumoContext &rc) override;
  void deleteLightSampler(LumoContext &rc, LightSampler *sampler) override;

  int getRenderID(const LumoContext *) override { return renderID; }
  int queryMaterialInt(int) override { return 0; }
  int getObjectID() override { return 0; }

  // The direct light of the point through brdf with the type's area sampler
  // s (built by the caller on its stack); black when the light gives none.
  Color sampleIlluminationWith(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance, PhotoAreaLightSampler &s);
  // Shades a ray that hit the light's surface.
  void shadeHit(LumoContext &rc);

  // The gate of illumination: enabled, and the light belongs to this pass.
  bool contributes(const LumoContext &rc, const IrradSample *irradiance) const;
  // Fills the sampler's common fields and prepares it; the weight (0: none).
  float prepareSampler(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance, PhotoAreaLightSampler &s, float &c);
  // The BRDF's multiplier of the light times c (asked of s's BRDF unless s
  // knows it); false when it is cut off.
  bool lightMultiplier(const LumoContext &rc, PhotoAreaLightSampler &s, float c, Color &m) const;
  // What the BRDF multiplies the light's colour by (white for a portal).
  Color brdfLightMult(BRDFSampler &brdf) const {
    Color l = lightPortal ? Color(1.0f, 1.0f, 1.0f) : color;
    return brdf.getLightMult(l);
  }
  // Whether light of multiplier m passes the cut-off.
  bool passesCutoff(const LumoContext &rc, const Color &m) const {
    if (lightPortal) return true;
    return !(cutoffThreshold >= colorAverage(m) * lightCutoffFactor(sequenceOf(rc)));
  }
  // The shading flags for the BRDF at the context (the GI-specular rule).
  int brdfMode(const LumoContext &rc, int flags) const;
  bool tracesShadows(const LumoContext &rc, int flags) const;
  // Writes the context's record at its thread and depth; false where the
  // context has none (it asks for no exclusion, or its thread or depth is out
  // of range).
  bool markSampling(const LumoContext &rc, int active);
  // After markSampling(rc, 1) wrote it: the same record inactive (the tables
  // only grow meanwhile).
  void unmarkSampling(const LumoContext &rc) {
    marks[size_t(rc.getRenderThreadIndex())][rc.rayLevel] = LightSampleMark{rc.shadeStamp, 0};
  }
  // Whether the shadow context's parent is being sampled by this light.
  bool castByThisLight(const LumoContext &rc) const;

  // Area parameters.
  int subdivs = 8;
  int storeWithIrradianceMap = 0;
  int invisible = 0;
  int affectReflections = 1;
  int noDecay = 0;
  int doubleSided = 0;
  int lightPortal = 0;

  Vector axis{0.0f, 0.0f, -1.0f}; // the emission direction, −Z normalised
  Vector centre{0.0f, 0.0f, 0.0f};
  int renderID = 0;
  int samplerId = 0;
  int constructionFlags;
  PhotoAreaLightPool *samplerPool = nullptr;
  // One table per render thread, indexed by trace depth.
  std::vector<LUtils::Table<LightSampleMark>> marks;

protected:
  // The whole of PhotoAreaLight::frameBegin, for the types' own frameBegin.
  void areaFrameSetup(LumoRenderer *renderer);
};

inline bool PhotoAreaLightSampler::cutOffBefore(const LumoContext &rc, float bound) {
  const PhotoAreaLight &l = *light;
  lightMult = l.brdfLightMult(*brdf);
  lightMultKnown = true;
  // The multiplier's magnitudes bound the test's average from above for every
  // c up to bound where the factor is finite and not negative (0 times an
  // infinite factor is no number).
  const float f = lightCutoffFactor(sequenceOf(rc));
  if (!(f >= 0.0f && f <= std::numeric_limits<float>::max())) return false;
  const Color top(std::fabs(lightMult.r) * bound, std::fabs(lightMult.g) * bound, std::fabs(lightMult.b) * bound);
  cutOff = !l.passesCutoff(rc, top);
  return cutOff;
}

} // namespace LumoTextures
