// Materials rendered through the core: a plane shaded by MtlTormak over
// BRDFDiffuse against the bare BRDF (each light asked once per point), and a
// world-space normal map under a directional light.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "lumo/shading/material_interface.h"
#include "lumo/shading/shadeable.h"
#include "tests/plugins/brdf/material_scene.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"

using namespace shading_test;
using render_fixtures::RenderSetup;

namespace {

// A surface shaded through a material plug-in, counting its shading points.
class MaterialShader : public Shadeable {
public:
  explicit MaterialShader(MaterialInterface *m) : mtl(m) {}
  void shade(LumoContext &rc) override {
    ++points;
    mtl->shade(rc);
  }
  MaterialInterface *mtl;
  // Atomic because the frame is rendered with two threads, which may shade points at the same
  // time; read it only once the frame is done.
  std::atomic<int> points{0};
};

// The core's shading of a BSDF plug-in without a material.
using BareBSDFShader = materialscene::PluginSurface;

// Unshadowed light from one direction, counting how often it is asked.
class CountingDirectionalLight : public LightInterface {
public:
  Vector toLight{0.0f, 0.0f, 1.0f};
  std::atomic<int> asked{0};
  PluginBase *getPlugin() override { return nullptr; }
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *) override {
    ++asked;
    Color lc(1.0f), uc(1.0f);
    return brdf.eval(rc, toLight, lc, uc, 1e18f, brdfEvalDiffuse | brdfEvalSpecular);
  }
};

// Members are destroyed in reverse order, so `desc` and `light`, which the manager and a scene
// plug-in point to, outlast `s`.
struct MaterialScene {
  SceneDesc desc;
  CountingDirectionalLight light;
  // 4 x 4 pixels in 4 x 4 buckets, rendered by two threads.
  RenderSetup s{4, 4, 4, 2};
  std::vector<std::unique_ptr<LumoPluginParameter>> values;

  explicit MaterialScene(float lightDeg) {
    s.manager->registerPluginDesc(&desc, nullptr);
    // With the default lights off, the counting light is the only one, so the pixel values can be
    // checked in closed form.
    s.sdata.params.options.light_doDefaultLights = 0;
    s.fdata.fov = 0.7853982f;
    // A constructor cannot use the fatal ASSERT macros, so a failed load is reported and
    // construction goes on.
    for (const char *lib : {BRDF_DIFFUSE_LIBRARY, BRDF_BUMP_LIBRARY, MTL_TORMAK_LIBRARY})
      EXPECT_NE(s.manager->loadLibrary(LumoTest::inBuild(lib).c_str(), nullptr, nullptr), nullptr) << lib;
    // The angle is measured from +z, the plane's normal, towards +x: 60 degrees gives (0.866, 0,
    // 0.5), whose z is the cosine at the plane.
    const float t = lightDeg * 3.14159265f / 180.0f;
    light.toLight = Vector(std::sin(t), 0.0f, std::cos(t));
    static_cast<ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))->light = &light;
  }
  Plugin *make(const char *type) { return s.manager->newPlugin(type, nullptr, 0); }
  // Takes ownership of `v`, so it must come from `new` and be passed only once.
  void set(Plugin *p, LumoPluginParameter *v) {
    values.emplace_back(v);
    EXPECT_EQ(static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN))->setParameter(v), 1);
  }
  // A plane facing the camera at z = -3, filling the view, shaded by `shader`.
  void plane(Shadeable *shader) {
    auto rect = std::make_unique<RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1, 0, 0), Vector(0, 1, 0), 10.0f, 10.0f);
    // Only a raw pointer is kept, so the caller's shader has to live until `render` returns.
    rect->shader = shader;
    static_cast<ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))->prims.push_back(std::move(rect));
  }
  Color render() {
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    // No shaded result is negative, so a pixel that was never written stands out. The light is
    // directional and the plane flat, so one pixel speaks for all.
    Color c(-1.0f);
    EXPECT_TRUE(s.vfb->getPixel(126, 1, 2, c));
    return c;
  }
};

// Each half builds its own scene, so the light's count starts from zero for the layered render.
TEST(MaterialRender, AMaterialOverADiffuseLayerShadesAsTheBareLayerWithOneLightCallPerPoint) {
  Color bare, layered;
  {
    MaterialScene sc(60.0f);
    Plugin *diffuse = sc.make("BRDFDiffuse");
    sc.set(diffuse, new DefColorParam("color", Color(0.8f)));
    BareBSDFShader shader(static_cast<BSDFInterface *>(diffuse->newInterface(EXT_BSDF)));
    sc.plane(&shader);
    bare = sc.render();
  }
  {
    MaterialScene sc(60.0f);
    Plugin *diffuse = sc.make("BRDFDiffuse");
    sc.set(diffuse, new DefColorParam("color", Color(0.8f)));
    Plugin *mtl = sc.make("MtlTormak");
    auto *list = new DefPluginListParam("brdfs");
    list->addPlugin(diffuse);
    sc.set(mtl, list);
    MaterialShader shader(static_cast<MaterialInterface *>(mtl->newInterface(EXT_MATERIAL)));
    sc.plane(&shader);
    layered = sc.render();
    // Without this check the equality below would also hold, as 0 == 0, if nothing had been
    // shaded.
    EXPECT_GT(shader.points.load(), 0);
    EXPECT_EQ(sc.light.asked.load(), shader.points.load());
  }
  // Albedo times cosine: 0.8 * cos 60 = 0.4, with 1% tolerance; the two renders must then agree
  // far more closely.
  EXPECT_NEAR(bare.r, 0.4f, 0.004f);
  EXPECT_NEAR(layered.r, bare.r, 1e-6f);
  EXPECT_NEAR(layered.g, bare.g, 1e-6f);
}

TEST(MaterialRender, AWorldNormalMapLightsALambertPlaneByTheMappedNormal) {
  MaterialScene sc(60.0f);
  Plugin *diffuse = sc.make("BRDFDiffuse");
  sc.set(diffuse, new DefColorParam("color", Color(0.8f)));
  Plugin *bump = sc.make("BRDFBump");
  sc.set(bump, new DefPluginParam("base_brdf", diffuse));
  // (0.8, 0.5, 0.9) maps to the normal (0.6, 0, 0.8).
  auto *map = new DefColorParam("map", Color(0.8f, 0.5f, 0.9f));
  // `set` stores only the wrapping DefPluginParam, so the map itself is handed to `values` here.
  sc.values.emplace_back(map);
  sc.set(bump, new DefPluginParam("bump_tex_color", map));
  sc.set(bump, new DefIntParam("map_type", 4));
  BareBSDFShader shader(static_cast<BSDFInterface *>(bump->newInterface(EXT_BSDF)));
  sc.plane(&shader);
  const Color c = sc.render();
  // The cosine between mapped normal and light: 0.6 * 0.866 + 0.8 * 0.5 = 0.92, so the pixel
  // should be about 0.736. The plane's own normal would give 0.4, so an ignored map fails.
  const float nl = 0.6f * std::sin(60.0f * 3.14159265f / 180.0f) + 0.8f * 0.5f;
  EXPECT_NEAR(c.r, 0.8f * nl, 0.01f * 0.8f * nl);
}

} // namespace
