// GlassBRDF and GlossyGlassBRDF: clear glass that refracts its one child ray
// by Snell's law, and frosted glass that perturbs the refraction normal with
// a cos-power lobe. Neither answers direct light: both only filter light and
// shadows and spawn one refracted (or totally reflected) ray.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;

// What initBRDF hands a glass model for one point.
struct GlassInputs {
  Color color{1.0f};
  Color transparency{0.0f};
  float ior = 1.55f;
  float cutoff = 0.01f;
  int affectShadows = 0;
  int affectAlpha = 0;
  int traceRefractions = 1;
  // The depth from which rays pass straight on instead of refracting; -1:
  // the render's material depth.
  int traceDepth = -1;
  // Frosted glass only.
  float glossiness = 0.8f;
  int subdivs = 8;
};

// The ray flags with which glass hands on the alpha of what lies behind it
// only for camera-like rays: GI, no-sampling, smooth-light and prepass-path
// rays take the glass's own opacity.
constexpr int glassOwnAlphaMask = 0x41030;

class GlassBRDFBase : public BRDFSampler, public BSDFSampler {
public:
  void setup(LumoContext &rc, const GlassInputs &in);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override;
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  Color getTransparency(const LumoContext &) override { return shadowMode ? refractionFilter : transparency; }
  Color getOpacity(const LumoContext &rc, int alpha) override;
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;
  RenderChannelsInfo *getRenderChannels() override { return &RenderChannelsInfo::refractChannels; }
  // Both faces: a ray leaving the glass is shaded on the back face, where it
  // refracts out or is totally reflected.
  BRDFSampler *getBRDF(BSDFSide) override { return this; }

  // Whether the context gets a refraction child: refractions traced, not a
  // GI ray without refractive caustics, reflection and refraction on, below
  // the depth limit, and a filter worth more than the cutoff. A GI ray's
  // filter carries the caustic share of the surfaces (causticFactorOf).
  bool wantsChild(const LumoContext &rc) const;
  // The dimensions of the deterministic sampler the child ray draws.
  virtual int getChildDimensions() const { return 1; }

  Color refractionFilter{0.0f};
  Color transparency{0.0f};
  float ior = 1.55f;
  float cutoff = 0.01f;
  Vector direction{0.0f, 0.0f, 1.0f};
  int shadowMode = 0;
  int affectAlpha = 0;
  float childProbability = 1e18f;
  int backHit = 0;
  int traceRefractions = 1;
  // The depth from which rays pass straight on.
  int materialDepth = 5;
  bool totalReflection = false;

protected:
  ~GlassBRDFBase() = default;
  // The refraction normal: the shading normal, turned back when the core has
  // turned it towards the viewer.
  static Vector surfaceNormal(const LumoContext &rc);
  // Points the child along dir from the parent's hit point (the core skips
  // the face it leaves) with cleared differentials.
  static void setRefractedRay(const LumoContext &rc, LumoContext &child, const Vector &dir);
};

class GlassBRDF : public GlassBRDFBase {};

class GlossyGlassBRDF : public GlassBRDFBase {
public:
  void setup(LumoContext &rc, const GlassInputs &in);

  int getNumSamples(const LumoContext &rc, int) override;
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;
  int getChildDimensions() const override { return 2; }

  int numSamples = 0;
  // -1: clear glass.
  float exponent = -1.0f;
  // About the oriented shading normal, and about the incoming direction.
  Vector u{1.0f, 0.0f, 0.0f}, v{0.0f, 1.0f, 0.0f}, n{0.0f, 0.0f, 1.0f};
  Vector p{1.0f, 0.0f, 0.0f}, q{0.0f, 1.0f, 0.0f}, w{0.0f, 0.0f, 1.0f};
};

} // namespace LUtils
