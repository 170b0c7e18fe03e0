// RectangleLight: a rectangle of half-width u_size along the transform's
// first column and half-height v_size along its second, centred on its
// offset, emitting towards −Z (both ways when double-sided). Samples are
// spread uniformly over the solid angle of its two spherical triangles; its
// surface is two triangles the core traces, shaded by the area-light base.
#pragma once

#include "lumo/geometry/geometry_generator.h"
#include "lumo/shading/shade_data.h"
#include "plugins/lights/LightRectangle/spherical_triangle.h"
#include "plugins/lights/arealight/area_light_surface.h"
#include "plugins/lights/arealight/area_sampler_pool.h"
#include "plugins/lights/arealight/photo_area_light.h"
#include "plugins/lights/arealight/tex_presampler.h"

namespace LumoTextures {

class RectangleLight;

class RectSampler : public PhotoAreaLightSampler {
public:
  float prepare(LumoContext &rc, float &c) override;
  bool sampleLight(LumoContext &rc, float u, float v, AreaLightSample &r) override;
  // From the importance map of the light's texture.
  bool sampleTextured(LumoContext &rc, float u, float v, AreaLightSample &r);
  // The light point p reached along r.dir: the common end of a sample.
  void finishSample(const Vector &p, AreaLightSample &r) const;

  // Set by prepare, read only after it gave a weight.
  SphericalTriangle tri[2];
  double solidAngle;
  double fraction; // of the first triangle
  float minCos;
  double height; // (start − centre) · axis: the start over the light's plane
};

// The light's surface: the hit records, shading, ids and mapping of its two
// triangles.
class RectangleLightGeomGen : public AreaLightSurface<RectangleLight>, public LumoSDK::MappedSurface {
public:
  using AreaLightSurface::AreaLightSurface;
  // EXT_MAPPED_SURFACE too.
  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return static_cast<Shadeable *>(this); }

  int fillHit(const LUtils::RayHit &ray, LUtils::IntersectionData &hit) override;
  int fillHitBundle(const LUtils::RayBundle &rays, LUtils::IntersectionData &hit) override;
  Vector &getGeomNormal(Vector &out, const LUtils::RayHit &) override { return out = faceNormal; }

  Transform &getMapping(Transform &out, const LumoContext &rc, int channel) override;

  int firstIndex = 0;
  // Whether the ray server holds the two faces (ids firstIndex + 1 and + 2).
  bool traced = false;
  Vector faceNormal{0.0f, 0.0f, 1.0f};

private:
  int fill(LUtils::GenericPrimitive *prim, int hitID, const Vector &origin, const Vector &dir, double dist, float w1,
           float w2, LUtils::IntersectionData &hit);
};

class RectangleLight : public PhotoAreaLight {
public:
  explicit RectangleLight(LumoPluginDesc *desc) : PhotoAreaLight(desc, hasNoDecay | hasLightPortal | hasDoubleSided) {}
  static void params(LumoSDK::Params<RectangleLight> p);

  float getLightArea() override;
  // The importance map of rect_tex, while use_rect_tex is on.
  void presampleTexture(LumoRenderer *renderer) override;
  // rect_tex is in use this frame and its map is built.
  bool textured() const { return presampler.texture && presampler.isBuilt(); }
  // (u, v) of a world point on the light's plane, 0 to 1 across the rectangle.
  void planeUV(const Vector &p, float &u, float &v) const;
  float getDirectionPdf(const Vector &o, const Vector &d) override;
  void getLightColor(Color &out, const LumoContext &rc, Color &transparency) override;
  PhotoAreaLightSampler *newAreaSampler(LumoContext &rc) override;
  void deleteAreaSampler(LumoContext &rc, PhotoAreaLightSampler *s) override;

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;
  void frameEnd(LumoRenderer *renderer) override;

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override;
  void emitPhoton(LumoContext &rc, float scale) override;
  void getEmissionPdf(LumoContext &rc, float &areaDensity, float &directionDensity) override;

  void compileGeometry(LumoRenderer *renderer) override;
  void clearGeometry(LumoRenderer *) override {}

  float uSize = 1.0f;
  float vSize = 1.0f;
  int ignoreLightNormals = 1;
  LUtils::TextureInterface *rectTex = nullptr;
  int useRectTex = 0;
  int texResolution = 512;
  float texAdaptive = 1.0f;

  Vector corners[4];
  bool finiteCorners = true; // no corner has an infinite or NaN coordinate
  RectangleLightGeomGen geomGen{this};
  AreaSamplerPool<RectSampler> areaPool;
  TexPresampler presampler;
};

} // namespace LumoTextures
