// Test support for rendering material plug-ins through the core on the
// analytic primitives of the shading fixtures: a base material that only
// glows, a surface shaded by a material plug-in (with a hook after each
// shading), a plug-in's BSDF as a surface, an orthographic camera and a
// scene of w x h pixels whose `render` gives one channel of every pixel.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "lumo/lumo_context.h"
#include "lumo/render_interfaces.h"
#include "lumo/shading/material_interface.h"
#include "lumo/shading/shadeable.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/def_params.h"

namespace materialscene {

using namespace shading_test;

// A material whose samplers only glow.
class GlowMaterial : public PluginBase, public MaterialInterface, public BSDFInterface {
public:
  explicit GlowMaterial(Color c) : glow(c) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MATERIAL) return static_cast<MaterialInterface *>(this);
    if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  void shade(LumoContext &rc) override { shadeWithBSDF(rc, *this, 0); }
  BSDFSampler *newBSDF(LumoContext &, int) override {
    auto *s = new EmitterSampler;
    s->emission = glow;
    return s;
  }
  void deleteBSDF(LumoContext &, BSDFSampler *s) override { delete static_cast<EmitterSampler *>(s); }
  Color glow;
};

// A plug-in's BSDF as the surface, shaded without a material.
class PluginSurface : public BSDFShadeable {
public:
  explicit PluginSurface(BSDFInterface *b) : bsdf(b) {}
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override { return bsdf->newBSDF(rc, flags); }
  void deleteBSDF(LumoContext &rc, BSDFSampler *s) override { bsdf->deleteBSDF(rc, s); }
  BSDFInterface *bsdf;
};

// The surface a material plug-in shades; whoever asks the hit object for a
// sampler gets the material's.
class MaterialSurface : public PluginSurface {
public:
  explicit MaterialSurface(PluginBase *m)
      : PluginSurface(static_cast<BSDFInterface *>(m->newInterface(EXT_BSDF))),
        material(static_cast<MaterialInterface *>(m->newInterface(EXT_MATERIAL))) {}
  void shade(LumoContext &rc) override {
    material->shade(rc);
    if (after && !(rc.rayFlags & LumoContext::flagShadow)) after(rc);
  }
  MaterialInterface *material;
  std::function<void(LumoContext &)> after;
};

// Parallel rays along -z from the plane z = 0, `pixel` world units per
// pixel, the image centred on the z axis.
class OrthographicCamera : public LumoCamera {
public:
  OrthographicCamera(int w, int h, float p) : width(w), height(h), pixel(p) {}
  int getScreenRay(double x, double y, double, float, float, CameraRay &ray, double &mn, double &mx, Vector *,
                   Color &) override {
    ray.origin = Vector(float((x - 0.5 * width) * pixel), float((0.5 * height - y) * pixel), 0.0f);
    ray.direction = Vector(0.0f, 0.0f, -1.0f);
    mn = 0.0;
    mx = 1e18;
    return 1;
  }
  int getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *u, const float *v,
                    int d) override {
    return fillScreenRays(*this, packet, xs, ys, u, v, d);
  }
  int width, height;
  float pixel;
};

struct AnalyticScene {
  // The plug-ins (in s) go first, while what they point to still stands.
  SceneDesc desc;
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
  std::vector<std::unique_ptr<BSDFShadeable>> surfaces;
  render_fixtures::RenderSetup s;
  int width, height;

  // libraries: paths within the build tree; b x b buckets.
  AnalyticScene(int w, int h, std::vector<const char *> libraries, int b = 16, int threads = 2)
      : s(w, h, b, threads), width(w), height(h) {
    s.manager->registerPluginDesc(&desc, nullptr);
    s.sdata.params.options.light_doDefaultLights = 0;
    for (const char *lib : libraries)
      EXPECT_NE(s.manager->loadLibrary(LumoTest::inBuild(lib).c_str(), nullptr, nullptr), nullptr) << lib;
  }
  Plugin *make(const char *type) {
    Plugin *p = s.manager->newPlugin(type, nullptr, 0);
    EXPECT_NE(p, nullptr) << type;
    return p;
  }
  void set(Plugin *p, LumoPluginParameter *v) {
    values.emplace_back(v);
    EXPECT_EQ(static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN))->setParameter(v), 1)
        << v->getName();
  }
  MaterialSurface *surface(PluginBase *material) {
    surfaces.push_back(std::make_unique<MaterialSurface>(material));
    return static_cast<MaterialSurface *>(surfaces.back().get());
  }
  Shadeable *own(std::unique_ptr<BSDFShadeable> sh) {
    surfaces.push_back(std::move(sh));
    return surfaces.back().get();
  }
  ScenePlugin *add() { return static_cast<ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0)); }
  void sphere(const Vector &c, double r, Shadeable *sh) {
    auto prim = std::make_unique<SpherePrim>(c, r);
    prim->shader = sh;
    add()->prims.push_back(std::move(prim));
  }
  void rect(const Vector &c, const Vector &u, const Vector &v, float hu, float hv, Shadeable *sh) {
    auto prim = std::make_unique<RectPrim>(c, u, v, hu, hv);
    prim->shader = sh;
    add()->prims.push_back(std::move(prim));
  }
  // Every pixel of the channel, row by row.
  std::vector<Color> render(int alias = 126) {
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    std::vector<Color> img;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Color c(-1.0f);
        EXPECT_TRUE(s.vfb->getPixel(alias, x, y, c));
        img.push_back(c);
      }
    return img;
  }
};

} // namespace materialscene
