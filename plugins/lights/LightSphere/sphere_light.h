// SphereLight: a sphere of `radius` round the transform's offset (its matrix
// is not used), emitting its colour uniformly from the surface. Samples are
// spread uniformly over the cone the sphere subtends from the shading point;
// photons leave a uniform surface point, cosine-distributed about its normal.
// Its visible surface is a fixed tessellation of 800 triangles.
#pragma once

#include "plugins/lights/arealight/area_light_surface.h"
#include "plugins/lights/arealight/area_sampler_pool.h"
#include "plugins/lights/arealight/photo_area_light.h"
#include "plugins/lights/arealight/triangle_hit.h"

namespace LumoTextures {

class SphereLight;

// The cone towards the sphere from one shading point.
class SphereSampler : public PhotoAreaLightSampler {
public:
  float prepare(LumoContext &rc, float &c) override;
  bool sampleLight(LumoContext &rc, float u, float v, AreaLightSample &r) override;

  Vector c{0.0f, 0.0f, 0.0f}; // the centre
  float g = 0.0f;             // distance from the shading point to the centre
  double cosMax = 0.0;        // cosine of the cone's half-angle
  Vector w{0.0f, 0.0f, 1.0f}, t{1.0f, 0.0f, 0.0f}, s{0.0f, 1.0f, 0.0f};
};

// The sphere's surface as the core shades it: the hit records of its
// triangles, shading and ids.
class SphereLightGeomGen : public AreaLightSurface<SphereLight> {
public:
  // 20 bands of 20 quads, two triangles each.
  static constexpr int bands = 20, triangles = 2 * bands * bands;

  using AreaLightSurface::AreaLightSurface;
  int fillHit(const LUtils::RayHit &ray, LUtils::IntersectionData &hit) override;
  int fillHitBundle(const LUtils::RayBundle &rays, LUtils::IntersectionData &hit) override;

  int firstIndex = 0;
  // The registered triangles; the degenerate ones at the poles have a zero normal.
  LightTriangle faces[triangles];

private:
  int fill(LUtils::GenericPrimitive *prim, int hitID, double dist, float w1, float w2, LUtils::IntersectionData &hit);
};

class SphereLight : public PhotoAreaLight {
public:
  explicit SphereLight(LumoPluginDesc *desc) : PhotoAreaLight(desc, hasNoDecay) {}
  static void params(LumoSDK::Params<SphereLight> p);

  // The surface 4πr² times π.
  float getLightArea() override;
  float getDirectionPdf(const Vector &o, const Vector &d) override;
  void getLightColor(Color &out, const LumoContext &rc, Color &transparency) override;
  PhotoAreaLightSampler *newAreaSampler(LumoContext &rc) override { return areaPool.get(rc); }
  void deleteAreaSampler(LumoContext &rc, PhotoAreaLightSampler *s) override { areaPool.put(rc, s); }

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override;
  // A sphere of no size sends no photons, rather than photons of zero power
  // with an infinite area density.
  int getNumPhotons() override;
  int getNumCausticPhotons() override;
  void emitPhoton(LumoContext &rc, float scale) override;
  void getEmissionPdf(LumoContext &rc, float &areaDensity, float &directionDensity) override;

  void compileGeometry(LumoRenderer *renderer) override;
  void clearGeometry(LumoRenderer *) override {}

  float radius = 1.0f;
  SphereLightGeomGen geomGen{this};
  AreaSamplerPool<SphereSampler> areaPool;
};

} // namespace LumoTextures
