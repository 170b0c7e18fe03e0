// Shading fixtures: a Lambert BRDF (with transparency and self-illumination),
// an emitting BRDF, a two-sided square light with its light sampler and
// visible surface, analytic sphere, square and plane primitives, and a scene
// plug-in that registers them with the renderer.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "lumo/geometry/dynamic_primitive.h"
#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "lumo/lumo_plugin.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/light_interface.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"
#include "lumo/shading/volume.h"
#include "utils/containers/table.h"

namespace shading_test {

using namespace LUtils;

constexpr double kPi = 3.14159265358979323846;

// Lambert: eval = rho * max(0, n.l) * light (lights carry pi), GI through
// evalDiffuse, the power heuristic against the cosine lobe at gathering points.
class LambertSampler final : public BRDFSampler, public BSDFSampler {
public:
  Color rho{0.8f}, transparency{0.0f}, selfIllumination{0.0f};
  int gathering = 0;

  Color getDiffuseColor(Color &lightMult) override {
    const Color r = rho * (Color(1.0f) - transparency) * lightMult;
    lightMult *= transparency;
    return r;
  }
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &light, Color &orig, float prob, int flags) override {
    Color out(0.0f);
    if (flags & brdfEvalDiffuse) {
      float c = 2.0f * std::max(0.0f, dotf(rc.normal, dir));
      if (gathering && prob < 1e17f) c *= prob * prob / (prob * prob + c * c);
      out = rho * (Color(1.0f) - transparency) * light * (c * 0.5f);
    }
    light *= transparency;
    orig *= transparency;
    return out;
  }
  void traceForward(LumoContext &rc, int flags) override {
    rc.resultTransparency() = transparency;
    rc.resultAlpha() = getOpacity(rc, 0);
    rc.resultAlphaTransparency() = transparency;
    if (!(flags & 1)) {
      rc.resultColor() = Color(0.0f);
      return;
    }
    // The colour GI is gathered for, as the core's shading says it.
    rc.gatherColor = rho * (Color(1.0f) - transparency);
    rc.resultColor() = rc.gatherColor * rc.evalDiffuse();
    rc.gatherColor = Color(1.0f);
  }
  Color getTransparency(const LumoContext &) override { return transparency; }
  Color getSelfIllumination(const LumoContext &) override { return selfIllumination; }
  BRDFSampler *getBRDF(BSDFSide) override { return this; }
  // A medium of the BSDF's own, on both sides of the surface.
  LumoVolume *medium = nullptr;
  LumoVolume *getVolume(const LumoContext &rc) override { return medium ? medium : BSDFSampler::getVolume(rc); }
};

// Only light of its own: black, opaque, emitting `emission`.
class EmitterSampler final : public BRDFSampler, public BSDFSampler {
public:
  Color emission{1.0f};
  Color getDiffuseColor(Color &) override { return Color(0.0f); }
  Color getLightMult(Color &) override { return Color(0.0f); }
  Color eval(const LumoContext &, const Vector &, Color &, Color &, float, int) override { return Color(0.0f); }
  Color getSelfIllumination(const LumoContext &) override { return emission; }
  BRDFSampler *getBRDF(BSDFSide) override { return this; }
};

// A surface shaded by a sampler made per point from `make`.
class SamplerShader : public BSDFShadeable {
public:
  std::function<BSDFSampler *(LumoContext &)> make;
  std::function<void(BSDFSampler *)> drop;
  BSDFSampler *newBSDF(LumoContext &rc, int) override { return make ? make(rc) : nullptr; }
  void deleteBSDF(LumoContext &, BSDFSampler *s) override {
    if (s && drop) drop(s);
  }
};

inline std::unique_ptr<SamplerShader> lambertShader(Color rho, Color selfIllum = Color(0.0f),
                                                    Color transparency = Color(0.0f), LumoVolume *medium = nullptr) {
  auto s = std::make_unique<SamplerShader>();
  s->make = [rho, selfIllum, transparency, medium](LumoContext &rc) -> BSDFSampler * {
    auto *l = new LambertSampler;
    l->medium = medium;
    l->rho = rho;
    l->selfIllumination = selfIllum;
    l->transparency = transparency;
    LumoGlobalLightManager *m = rc.sequenceData ? rc.sequenceData->globalLightManager : nullptr;
    l->gathering = m ? m->isGatheringPoint(rc) : 0;
    return l;
  };
  s->drop = [](BSDFSampler *b) { delete static_cast<LambertSampler *>(b); };
  return s;
}

inline std::unique_ptr<SamplerShader> emitterShader(Color e) {
  auto s = std::make_unique<SamplerShader>();
  s->make = [e](LumoContext &) -> BSDFSampler * {
    auto *x = new EmitterSampler;
    x->emission = e;
    return x;
  };
  s->drop = [](BSDFSampler *b) { delete static_cast<EmitterSampler *>(b); };
  return s;
}

// The primitives fill their own hit records: normal, shade data, no skip tag
// (self-hits are kept off by a small distance instead).
class ShadedPrimitive : public StaticPrimitive {
public:
  // Owned through this base by the scene plug-in.
  virtual ~ShadedPrimitive() = default;
  Shadeable *shader = nullptr;
  VolumetricInterface *volume = nullptr;
  PluginBase *lumoShadeData = nullptr;
  int fillHit(const RayHit &ray, IntersectionData &hit) override {
    hit.shadeData = shader;
    hit.volume = volume;
    hit.lumoShadeData = lumoShadeData;
    hit.hitTag = ~uint64_t(0);
    hit.point = ray.origin + ray.direction * float(ray.hitDist);
    Vector n;
    getGeomNormal(n, ray);
    hit.normal = hit.gnormal = n;
    tangents(hit.point, hit.dPdu, hit.dPdv);
    return 1;
  }
  virtual void tangents(const Vector &p, Vector &u, Vector &v) = 0;

protected:
  static constexpr double kEps = 1e-5;
  int accept(RayHit &ray, double t) {
    double tmin = ray.minDist < ray.maxDist ? ray.minDist : ray.maxDist;
    double tmax = ray.minDist < ray.maxDist ? ray.maxDist : ray.minDist;
    if (ray.hitDist < tmax) tmax = ray.hitDist;
    if (!(t > tmin + kEps && t < tmax)) return 0;
    ray.hitDist = t;
    ray.hitPrim = this;
    ray.hitID = id;
    ray.w0 = 1.0f;
    ray.w1 = ray.w2 = 0.0f;
    return 1;
  }
};

class SpherePrim : public ShadedPrimitive {
public:
  Vector centre;
  double radius;
  SpherePrim(Vector c, double r) : centre(c), radius(r) {}
  int intersect(RayHit &ray) override {
    const double ox = ray.origin.x - centre.x, oy = ray.origin.y - centre.y, oz = ray.origin.z - centre.z;
    const double dx = ray.direction.x, dy = ray.direction.y, dz = ray.direction.z;
    const double a = dx * dx + dy * dy + dz * dz, b = ox * dx + oy * dy + oz * dz;
    const double c = ox * ox + oy * oy + oz * oz - radius * radius;
    const double disc = b * b - a * c;
    if (disc < 0.0) return 0;
    const double s = std::sqrt(disc);
    if (accept(ray, (-b - s) / a)) return 1;
    return accept(ray, (-b + s) / a);
  }
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override {
    out = normalize(ray.origin + ray.direction * float(ray.hitDist) - centre);
    return out;
  }
  void tangents(const Vector &p, Vector &u, Vector &v) override {
    const Vector n = normalize(p - centre);
    const Vector a = std::fabs(n.z) < 0.9f ? Vector(0.0f, 0.0f, 1.0f) : Vector(1.0f, 0.0f, 0.0f);
    u = normalize(crossf(a, n));
    v = crossf(n, u);
  }
  void getBBox(StaticBox &b) override {
    const float r = float(radius) * 1.001f;
    b.min.set(centre.x - r, centre.y - r, centre.z - r);
    b.max.set(centre.x + r, centre.y + r, centre.z + r);
  }
  void splitBBox(int dim, float value, StaticBox &l, StaticBox &r) override {
    getBBox(l);
    getBBox(r);
    l.max[dim] = value;
    r.min[dim] = value;
  }
};

// The rectangle centre + s*u + t*v, |s| <= hu, |t| <= hv; normal u x v.
class RectPrim : public ShadedPrimitive {
public:
  Vector centre, u, v;
  float hu, hv;
  RectPrim(Vector c, Vector u_, Vector v_, float hu_, float hv_) : centre(c), u(u_), v(v_), hu(hu_), hv(hv_) {}
  Vector normal() const { return normalize(crossf(u, v)); }
  int intersect(RayHit &ray) override {
    const Vector n = normal();
    const double dn = dotf(ray.direction, n);
    if (dn == 0.0) return 0;
    const double t = double(dotf(centre - ray.origin, n)) / dn;
    const Vector p = ray.origin + ray.direction * float(t) - centre;
    if (std::fabs(dotf(p, u)) > hu || std::fabs(dotf(p, v)) > hv) return 0;
    return accept(ray, t);
  }
  Vector &getGeomNormal(Vector &out, const RayHit &) override {
    out = normal();
    return out;
  }
  void tangents(const Vector &, Vector &a, Vector &b) override {
    a = u;
    b = v;
  }
  void getBBox(StaticBox &b) override {
    b.min.set(1e30f, 1e30f, 1e30f);
    b.max.set(-1e30f, -1e30f, -1e30f);
    for (float s : {-hu, hu})
      for (float t : {-hv, hv}) {
        const Vector p = centre + u * s + v * t;
        for (int k = 0; k < 3; ++k) {
          b.min[k] = std::min(b.min[k], p[k] - 1e-4f);
          b.max[k] = std::max(b.max[k], p[k] + 1e-4f);
        }
      }
  }
  void splitBBox(int dim, float value, StaticBox &l, StaticBox &r) override {
    getBBox(l);
    getBBox(r);
    l.max[dim] = value;
    r.min[dim] = value;
  }
};

// A square light of side 2a at `centre`, emitting radiance `radiance` from
// its lower face (normal -z). Its visible surface weights what BRDF-sampled
// rays see by the power heuristic against its own density; shadow rays pass it.
class SquareLight : public LightInterface, public Shadeable {
public:
  Vector centre{0.0f, 0.0f, 1.0f};
  float a = 1.0f;
  Color radiance{1.0f};
  int subdivs = 16;
  uint32_t samplerId = 0x51A7E11Bu;
  // Which of the ways the core reaches the light are on.
  int sampled = 1;
  RectPrim *prim = nullptr;

  float area() const { return 4.0f * a * a; }
  Vector point(float u, float v) const { return centre + Vector((2.0f * u - 1.0f) * a, (2.0f * v - 1.0f) * a, 0.0f); }
  // The density (2 pi scale) of direction dir from p, 0 when it misses.
  float pdf(const Vector &p, const Vector &dir) const {
    if (dir.z <= 0.0f) return 0.0f;
    const float t = (centre.z - p.z) / dir.z;
    const Vector y = p + dir * t;
    if (std::fabs(y.x - centre.x) > a || std::fabs(y.y - centre.y) > a) return 0.0f;
    const float d2 = (y - p).lengthSqr(), cosL = dir.z / dir.length();
    return float(2.0 * kPi) * d2 / (area() * cosL);
  }
  // One sample: the light a point p with normal n receives from (u, v) as
  // the colour a Lambert eval takes, its direction and density.
  bool sampleAt(const Vector &p, const Vector &n, float u, float v, Vector &toLight, Color &colour,
                float &density) const {
    toLight = point(u, v) - p;
    if (double(dotf(toLight, n)) < 1e-6) return false;
    const float d2 = toLight.lengthSqr(), d = std::sqrt(d2);
    const float cosL = toLight.z / d;
    if (cosL <= 0.0f) return false;
    colour = radiance * float(area() * cosL / (kPi * d2));
    density = float(2.0 * kPi) * d2 / (area() * cosL);
    return true;
  }

  // LightInterface.
  PluginBase *getPlugin() override { return this; }
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *) override {
    if (!sampled) return Color(0.0f);
    LumoContext *child = rc.newSampleContext(2, radiance, LumoContext::flagShadow, &rc.bumpedNormal);
    if (!child) return Color(0.0f);
    struct S : AdaptiveColorSampler {
      const SquareLight *light;
      BRDFSampler *brdf;
      void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int) override {
        out = Color(0.0f);
        const float v = rc.sequenceData->dmcSampler->getNext(*child, 1);
        Vector d;
        Color c;
        float density;
        if (!light->sampleAt(rc.hitPoint, rc.normal, u, v, d, c, density)) return;
        child->traceSegment(rc.hitPoint, d, rc.rayTime);
        const Color o = child->opacity;
        const Color lit(std::max(0.0f, 1.0f - o.r), std::max(0.0f, 1.0f - o.g), std::max(0.0f, 1.0f - o.b));
        Color lc = c * lit, uc = c;
        out = brdf->eval(rc, normalize(d), lc, uc, density, brdfEvalDiffuse);
      }
      void multResult(float k) override { brdf->multiplyLight(k); }
    } s;
    s.light = this;
    s.brdf = &brdf;
    Color out;
    rc.sequenceData->dmcSampler->sampleColor(out, &s, rc, child, subdivs * subdivs, samplerId);
    child->release();
    return out;
  }

  class Sampler : public LightSampler {
  public:
    const SquareLight *light = nullptr;
    Vector d{0.0f, 0.0f, 0.0f};
    Color colour{0.0f};
    float density = 0.0f;
    int getSubdivs(const LumoContext &, BRDFSampler &) override { return light->subdivs; }
    LumoContext *sample(LumoContext &rc, BRDFSampler &, int &id, int &flags) override {
      id = int(light->samplerId);
      flags = brdfEvalDiffuse | brdfEvalShadows;
      return rc.newSampleContext(2, light->radiance, LumoContext::flagShadow, &rc.bumpedNormal);
    }
    float sampleDMC(LumoContext &rc, LumoContext &child, float u) override {
      const float v = getDMCParam(child, 1);
      if (!light->sampleAt(rc.hitPoint, rc.normal, u, v, d, colour, density)) return 0.0f;
      child.rayOrigin = rc.hitPoint;
      child.lightVector = d;
      child.unitDirection = normalize(d);
      child.nearT = 0.0;
      child.farT = 1.0;
      return 1.0f;
    }
    void shadowFactor(LumoContext &child, LightSampleRecord &out) override {
      const Color o = child.opacity;
      const Color lit(std::max(0.0f, 1.0f - o.r), std::max(0.0f, 1.0f - o.g), std::max(0.0f, 1.0f - o.b));
      out.shadowed = colour * lit;
      out.unshadowed = colour;
      out.density = density;
      out.flags = brdfEvalDiffuse;
      out.point = child.rayOrigin + child.lightVector;
      out.normal = Vector(0.0f, 0.0f, -1.0f);
    }
    float getDirectionPdf(const LumoContext &rc, const Vector &dir) override { return light->pdf(rc.hitPoint, dir); }
  };
  LightSampler *newLightSampler(LumoContext &) override {
    auto *s = new Sampler;
    s->light = this;
    return s;
  }
  void deleteLightSampler(LumoContext &, LightSampler *s) override { delete s; }

  // Its surface, seen by rays.
  void shade(LumoContext &rc) override {
    rc.resultAlpha() = Color(1.0f);
    if (rc.rayFlags & LumoContext::flagShadow) {
      rc.resultColor() = Color(0.0f);
      rc.resultTransparency() = rc.resultAlphaTransparency() = Color(1.0f);
      return;
    }
    rc.resultTransparency() = rc.resultAlphaTransparency() = Color(0.0f);
    if (rc.unitDirection.z <= 0.0f) {
      rc.resultColor() = Color(0.0f);
      return;
    }
    const float pl = sampled ? pdf(rc.rayOrigin, rc.unitDirection) : 0.0f, pb = rc.brdfDensity;
    const float w = pb >= 1e17f ? 1.0f : pb * pb / (pl * pl + pb * pb);
    rc.resultColor() = radiance * w;
  }
};

// An absorbing medium: transmittance exp(-sigma d) over a segment of length d.
class Fog : public VolumetricInterface {
public:
  float sigma = 1.0f;
  float ior = 1.0f;
  PluginBase *getPlugin() override { return nullptr; }
  void shade(LumoContext &child) override {
    const float d = (child.hitPoint - child.rayOrigin).length();
    child.resultTransparency() = Color(std::exp(-sigma * d));
    child.resultColor() = Color(0.0f);
  }
  float getIOR() override { return ior; }
  float getMaxTransmittance() override { return std::exp(-sigma); }
};

// Shade-data ids of a hit: visible to the camera or not.
class Visibility : public PluginBase, public LumoSDK::DefaultLumoShadeData {
public:
  int visible = 1;
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_DEFAULT_LUMO_SHADE_DATA) return static_cast<DefaultLumoShadeData *>(this);
    return PluginBase::newInterface(id);
  }
  int getRenderID(int) override { return 5; }
  int queryMaterialInt(int) override { return 0; }
  int isVisible(int) override { return visible; }
};

// The lights an object is limited to.
class LightList : public LumoSDK::LightListInterface {
public:
  Table<LightInterface *> lights;
  Table<LightInterface *> *getLightList() override { return &lights; }
};

// A plug-in that registers primitives with the ray server at compile time and
// may also be a light.
class ScenePlugin : public LumoPlugin, public GeomGenInterface {
public:
  explicit ScenePlugin(LumoPluginDesc *d) : LumoPlugin(d) {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_GEOM_GEN) return static_cast<GeomGenInterface *>(this);
    if (id == EXT_LIGHT && light) return light;
    return LumoPlugin::newInterface(id);
  }
  void compileGeometry(LumoRenderer *renderer) override {
    RayServerInterface *rs = getRayServer(renderer);
    if (!rs) return;
    for (auto &p : prims) rs->addPrimitive(p.get(), nullptr, rs->nextTag());
  }
  void clearGeometry(LumoRenderer *) override {}
  int getRenderID(const LumoContext *) override { return 0; }
  int queryMaterialInt(int) override { return 0; }

  std::vector<std::unique_ptr<ShadedPrimitive>> prims;
  LightInterface *light = nullptr;
};

class SceneDesc : public LumoPluginDesc {
public:
  SceneDesc() : LumoPluginDesc(nullptr) {}
  uint64_t getPluginID() override { return 0x77F2A001; }
  Plugin *newPlugin(PluginHost *) override { return new ScenePlugin(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_GEOM_GEN; }
  const char *getName() override { return "ShadingScene"; }
};

// Does the camera ray of pixel (x, y) of a w x h pinhole image at the origin
// (45 degrees, looking down -z) hit the sphere? A margin above 0 asks for
// rays that pass well inside its silhouette.
inline bool pixelSeesSphere(int x, int y, int w, int h, Vector c, double r, double margin = 1e-9) {
  const double half = std::tan(0.7853982 * 0.5), s = 2.0 * half / w;
  const double dx = (x + 0.5 - 0.5 * w) * s, dy = (0.5 * h - (y + 0.5)) * s, dz = -1.0;
  const double a = dx * dx + dy * dy + dz * dz, b = -(dx * c.x + dy * c.y + dz * c.z);
  const double cc = double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z - r * r;
  return b * b - a * cc > margin;
}

} // namespace shading_test
