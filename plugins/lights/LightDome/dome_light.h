// DomeLight: an infinitely distant dome around the scene, the hemisphere
// about the light's local +Z or, with dome_spherical, the whole sphere. It
// emits its colour, or a texture looked up by direction whose importance map
// steers samples and photons. Rays that leave the scene meet it through an
// unbounded primitive; photons start on a disc of dome_targetRadius facing
// their direction, dome_emitRadius from the centre.
#pragma once

#include "lumo/geometry/generic_primitive.h"
#include "plugins/lights/arealight/area_light_surface.h"
#include "plugins/lights/arealight/area_sampler_pool.h"
#include "plugins/lights/arealight/photo_area_light.h"
#include "plugins/lights/arealight/tex_presampler.h"

namespace LumoTextures {

class DomeLight;

// Samples directions of the dome; its samples lie at infinity.
class DomeSampler : public PhotoAreaLightSampler {
public:
  DomeSampler() { finite = 0; }
  float prepare(LumoContext &rc, float &c) override;
  bool sampleLight(LumoContext &rc, float u, float v, AreaLightSample &r) override;
};

// The dome's surface as the core shades it: the hit records, shading and ids.
class DomeLightGeomGen : public AreaLightSurface<DomeLight> {
public:
  using AreaLightSurface::AreaLightSurface;
  int fillHit(const LUtils::RayHit &ray, LUtils::IntersectionData &hit) override;
  int fillHitBundle(const LUtils::RayBundle &rays, LUtils::IntersectionData &hit) override;

  int renderIndex = 0;
};

// The unbounded primitive every ray is tested against.
class DomeLightPrimitive final : public LUtils::InfinitePrimitive {
public:
  int intersect(LUtils::RayHit &ray) override;

  DomeLight *light = nullptr;
};

class DomeLight : public PhotoAreaLight {
public:
  explicit DomeLight(LumoPluginDesc *desc) : PhotoAreaLight(desc, 0) {}
  static void params(LumoSDK::Params<DomeLight> p);

  // 2 for the sphere, 1 for the hemisphere: the dome's solid angle over 2π.
  float getLightArea() override { return domeSpherical ? 2.0f : 1.0f; }
  void presampleTexture(LumoRenderer *renderer) override;
  // dome_tex is in use this frame and its map is built.
  bool textured() const { return presampler.texture && presampler.isBuilt(); }
  float getDirectionPdf(const Vector &o, const Vector &d) override;
  void getLightColor(Color &out, const LumoContext &rc, Color &transparency) override;
  PhotoAreaLightSampler *newAreaSampler(LumoContext &rc) override { return areaPool.get(rc); }
  void deleteAreaSampler(LumoContext &rc, PhotoAreaLightSampler *s) override { areaPool.put(rc, s); }

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override;
  void emitPhoton(LumoContext &rc, float scale) override;
  void getEmissionPdf(LumoContext &rc, float &areaDensity, float &directionDensity) override;

  void compileGeometry(LumoRenderer *renderer) override;
  void clearGeometry(LumoRenderer *) override {}

  // The world direction of the map coordinates (a, b), not normalised: cos θ
  // is a for the hemisphere and 2a − 1 for the sphere, φ = 2πb.
  Vector directionOf(float a, float b) const;
  // The map coordinates of a world direction; a below 0 under the horizon
  // of the hemisphere.
  void coordinatesOf(const Vector &d, float &a, float &b) const;
  // 2π over the dome's solid angle: the uniform direction weight.
  float baseWeight() const { return domeSpherical ? 2.0f : 1.0f; }

  LUtils::TextureInterface *domeTex = nullptr;
  int useDomeTex = 0;
  int texResolution = 512;
  float targetRadius = 100.0f;
  float emitRadius = 150.0f;
  int domeSpherical = 0;
  float texAdaptive = 1.0f;

  TexPresampler presampler;
  DomeLightGeomGen geomGen{this};
  DomeLightPrimitive primitive;
  AreaSamplerPool<DomeSampler> areaPool;
};

} // namespace LumoTextures
