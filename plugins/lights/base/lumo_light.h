// The light bases: LumoLight (a plug-in offering EXT_LIGHT), CommonLight (the
// parameters every light has and the per-frame inverse placement and shading
// flags), PhotoLight (photometric units folded into the colours once a frame)
// and PhotoPointLight (soft-shadow size, shadow samples and one light-sampler
// free list per render thread). The core drives the life-cycle hooks from one
// thread; between frameBegin and frameEnd the light operations run on every
// render thread at once and only read the light, except for the calling
// thread's own sampler list.
#pragma once

#include <cstdint>

#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/lumo_plugin.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/light_interface.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/per_thread_pool.h"
#include "utils/math/math.h"

namespace LUtils {
class LumoRenderer;
class BRDFSampler;
} // namespace LUtils

namespace LumoTextures {

using LUtils::brdfEvalDiffuse;
using LUtils::brdfEvalShadows;
using LUtils::brdfEvalSpecular;
using LUtils::BRDFSampler;
using LUtils::Color;
using LUtils::IrradSample;
using LUtils::LightInterface;
using LUtils::LightSampler;
using LUtils::LumoContext;
using LUtils::LumoPluginDesc;
using LUtils::LumoRenderer;
using LUtils::PluginBase;
using LUtils::PluginInterface;
using LUtils::Transform;
using LUtils::Vector;

// A plug-in with a LightInterface and a GeomGenInterface part. newInterface
// answers EXT_LIGHT and EXT_LUMO_PLUGIN; the geometry part is carried but
// never handed out, so the core does not ask a point light for geometry.
class LumoLight : public LUtils::LumoPlugin, public LightInterface, public LUtils::GeomGenInterface {
public:
  explicit LumoLight(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override;

  // A light without a surface registers and releases nothing.
  void compileGeometry(LumoRenderer *) override {}
  void clearGeometry(LumoRenderer *) override {}
  int getRenderID(const LumoContext *) override { return 0; }
  int queryMaterialInt(int) override { return 0; }
  int getObjectID() override { return 0; }
};

// The parameters of every light; colours in the light's own units until
// PhotoLight scales them at frameBegin. The light types' tables start with
// these bases' tables (CommonLight::params, then the units, then the shadow
// size and samples); a light without units or without a shadow size leaves
// that table out, and its members keep the values given here.
class CommonLight : public LumoLight {
public:
  explicit CommonLight(LumoPluginDesc *desc) : LumoLight(desc) {}
  static void params(LumoSDK::Params<CommonLight> p);

  void frameBegin(LumoRenderer *renderer) override;
  int getNumPhotons() override;
  int getNumCausticPhotons() override;

  int enabled;
  Transform transform;       // light space to world space
  Transform invTransform{1}; // world to light space, at frameBegin
  Color color;
  Color shadowColor;
  int shadows;
  float shadowBias;
  int photonSubdivs;
  int causticSubdivs;
  float cutoffThreshold;
  int affectDiffuse;
  int affectSpecular;
  int bumpedBelowSurfaceCheck;
  // The BRDF evaluation flags the light's affectDiffuse and affectSpecular give.
  int shadeFlags = brdfEvalDiffuse | brdfEvalSpecular;

protected:
  // The parameters made current, the inverse, the hidden-lights switch and
  // the shading flags.
  void commonFrameSetup(LumoRenderer *renderer);
};

class PhotoLight : public CommonLight {
public:
  explicit PhotoLight(LumoPluginDesc *desc) : CommonLight(desc) {}
  // The common table, then the units.
  static void params(LumoSDK::Params<PhotoLight> p);
  // `units` and `intensity`.
  static void unitParams(LumoSDK::Params<PhotoLight> p);

  // The area lumens and watts are divided by; asked only for units 1 and 3.
  virtual float getLightArea() = 0;
  // Lights with textures build their importance maps here before each frame.
  virtual void presampleTexture(LumoRenderer *) {}

  void frameBegin(LumoRenderer *renderer) override;

  float intensityMult = 1.0f;
  // Default units at intensity 1 without the units table.
  int units = 0;
  float intensity = 1.0f;

protected:
  // commonFrameSetup, presampleTexture, then the units folded into color and
  // shadowColor.
  void photoFrameSetup(LumoRenderer *renderer);
};

class PhotoPointLightSampler;
using PhotoPointLightPool = LUtils::BRDFPool<PhotoPointLightSampler>;

class PhotoPointLight : public PhotoLight {
public:
  explicit PhotoPointLight(LumoPluginDesc *desc) : PhotoLight(desc) {}
  // The photometric table, the shadow size and the shadow samples.
  static void params(LumoSDK::Params<PhotoPointLight> p);
  // `shadowRadius` and `areaSpeculars`.
  static void shadowSizeParams(LumoSDK::Params<PhotoPointLight> p);
  // `shadowSubdivs`.
  static void shadowSampleParams(LumoSDK::Params<PhotoPointLight> p);
  // Also frees a pool left by a render that did not reach renderEnd.
  ~PhotoPointLight() override;

  // The vector from start to a point of the light for the sample values u, v
  // (frame: the soft-shadow frame u, v, w or null); range is the shadow
  // segment's end in multiples of that vector (callers pass 1).
  virtual Vector samplePoint(const LumoContext &rc, const Vector &start, float u, float v, float &range,
                             const Vector *frame) = 0;
  // The vector from the shading point towards the light.
  virtual Vector getLightVector(const LumoContext &rc) = 0;
  // The light's colour factor at the shading point (falloff, beam, projector).
  virtual Color getAttenuation(const LumoContext &rc) = 0;

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;

  LightSampler *newLightSampler(LumoContext &rc) override;
  void deleteLightSampler(LumoContext &rc, LightSampler *sampler) override;

  // The shared operations of the point lights, which each type plugs into its
  // own slots. Direct light without a soft-shadow frame (spot, directional):
  Color sampleIlluminationNoFrame(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance);
  // With the fixed-vector frame around the direction to the light's origin
  // when soft shadows are on (omni lights):
  Color sampleIlluminationOmni(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance);
  // The transform offset minus the shading point.
  Vector lightVectorAtOrigin(const LumoContext &rc) const;
  // A photon from the origin, uniform over the sphere, power color · 2k.
  void emitOmniPhoton(LumoContext &rc, float k);
  static void omniEmissionPdf(float &areaDensity, float &directionDensity) {
    areaDensity = 1.0f;
    directionDensity = 2.0f;
  }
  // A photon from the origin, uniform over the cone of half angle acos(cosHalf)
  // around the transform's −Z (its columns as they are, not normalised),
  // power color · (1 − cosHalf) · k.
  void emitConePhoton(LumoContext &rc, float k, float cosHalf);
  static void coneEmissionPdf(float cosHalf, float &areaDensity, float &directionDensity) {
    areaDensity = 1.0f;
    directionDensity = 1.0f - cosHalf;
  }

  // A photon's three sample values, drawn from the context in this order
  // (the time only with motion blur), and whether its emission densities
  // are wanted.
  struct PhotonSamples {
    float u1 = 0.0f, u2 = 0.0f;
    double time = 0.0;
    bool densities = false;
  };
  PhotonSamples drawPhotonSamples(LumoContext &rc) const;
  // Starts the photon's ray with weight white and sets its power and, when
  // asked for, its emission densities and a zero emitting normal.
  void startPhoton(LumoContext &rc, const PhotonSamples &s, const Vector &origin, const Vector &dir, const Color &power,
                   float areaDensity, float directionDensity) const;

  // The sampling core: frame null for hard shadows or lights without one. A
  // disabled light, or a call filling an irradiance sample, gives black.
  Color sampleIlluminationCore(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance, const Vector *frame);
  // False when cutoffThreshold ≥ I·f, I the attenuated colour's average and f
  // the sequence's cut-off factor: the light is then skipped at the point.
  bool passesCutoff(const LumoContext &rc, const Color &atten) const;
  // P, moved along the unbumped normal by shadowBias unless the hit kind says not.
  Vector shadowStart(const LumoContext &rc) const;
  // flags without the specular bit on GI rays when caustics take that path.
  int brdfFlags(const LumoContext &rc, int flags) const;
  // Shadow rays are traced: the render's shadows on and this light's, or
  // forced by brdfEvalShadows in flags.
  bool tracesShadows(const LumoContext &rc, int flags) const;

  // A point without the shadow-size table, with speculars of an area light.
  float shadowRadius = 0.0f;
  int areaSpeculars = 1;
  int shadowSubdivs;
  int softShadows = 0;
  PhotoPointLightPool *samplerPool = nullptr;
  int samplerId = 0;

protected:
  void pointFrameSetup(LumoRenderer *renderer);
};

} // namespace LumoTextures
