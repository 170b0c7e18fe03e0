// BRDFDiffuse rendered through the core: a white furnace under brute-force
// GI and a plane under a directional light at 0 and 60 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lumo/shading/shadeable.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/def_params.h"

using namespace shading_test;
using render_fixtures::RenderSetup;

namespace {

// A surface shaded by a BRDF plug-in's samplers, as the core shades a
// material-less object whose shade data hands out the plug-in's BSDF.
class PluginShader : public BSDFShadeable {
public:
  explicit PluginShader(BSDFInterface *b) : bsdf(b) {}
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override { return bsdf->newBSDF(rc, flags); }
  void deleteBSDF(LumoContext &rc, BSDFSampler *s) override { bsdf->deleteBSDF(rc, s); }

private:
  BSDFInterface *bsdf;
};

// Light from one direction, unshadowed; colours carry pi.
class DirectionalLight : public LightInterface {
public:
  Vector toLight{0.0f, 0.0f, 1.0f};
  Color colour{1.0f};
  PluginBase *getPlugin() override { return nullptr; }
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *) override {
    Color lc = colour, uc = colour;
    return brdf.eval(rc, toLight, lc, uc, 1e18f, brdfEvalDiffuse | brdfEvalSpecular);
  }
};

struct Scene {
  // Parameter values and shaders outlive the plug-ins the setup deletes.
  DefColorParam albedo{"color", Color(0.8f)};
  SceneDesc desc;
  std::unique_ptr<PluginShader> shader;
  DirectionalLight light;
  RenderSetup s;

  Scene(int w, int h) : s(w, h, 8, 2) {
    s.manager->registerPluginDesc(&desc, nullptr);
    s.sdata.params.options.light_doDefaultLights = 0;
    s.sdata.params.dmc_sampler.adaptive_threshold = 0.0f;
    s.fdata.fov = 0.7853982f;
    PluginLibDesc *lib = s.manager->loadLibrary(LumoTest::inBuild(BRDF_DIFFUSE_LIBRARY).c_str(), nullptr, nullptr);
    EXPECT_NE(lib, nullptr);
    Plugin *diffuse = s.manager->newPlugin("BRDFDiffuse", nullptr, 0);
    EXPECT_NE(diffuse, nullptr);
    if (!diffuse) return;
    static_cast<LumoPluginInterface *>(diffuse->newInterface(EXT_LUMO_PLUGIN))->setParameter(&albedo);
    shader = std::make_unique<PluginShader>(static_cast<BSDFInterface *>(diffuse->newInterface(EXT_BSDF)));
  }
  ScenePlugin *add() { return static_cast<ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0)); }
  Color pixel(int x, int y) {
    Color c(-1.0f);
    EXPECT_TRUE(s.vfb->getPixel(126, x, y, c));
    return c;
  }
};

// Pixels the sphere covers fully: the ray passes well inside the rim, by a
// margin relative to the ray direction's squared length.
bool pixelCoveredBySphere(int x, int y, int w, int h, Vector c, double r) {
  const double s = 2.0 * std::tan(0.7853982 * 0.5) / w;
  const double dx = (x + 0.5 - 0.5 * w) * s, dy = (0.5 * h - (y + 0.5)) * s;
  return pixelSeesSphere(x, y, w, h, c, r, 0.05 * (dx * dx + dy * dy + 1.0) * r * r);
}

TEST(BRDFDiffuseRender, WhiteFurnaceGivesTheAlbedo) {
  const int w = 16, h = 16;
  Scene sc(w, h);
  ASSERT_NE(sc.shader, nullptr);
  sc.s.fdata.background = Color(1.0f);
  sc.s.sdata.params.gi.on = 1;
  sc.s.sdata.params.gi.primary_engine = 2;
  sc.s.sdata.params.gi.secondary_engine = 2;
  sc.s.sdata.params.gi.dmcgi_subdivs = 8;
  sc.s.sdata.params.gi.dmcgi_depth = 3;
  const Vector c(0.0f, 0.0f, -3.0f);
  auto sphere = std::make_unique<SpherePrim>(c, 1.0);
  sphere->shader = sc.shader.get();
  sc.add()->prims.push_back(std::move(sphere));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  int seen = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!pixelCoveredBySphere(x, y, w, h, c, 1.0)) continue;
      ++seen;
      const Color p = sc.pixel(x, y);
      EXPECT_NEAR(p.r, 0.8f, 0.008f) << x << "," << y;
      EXPECT_NEAR(p.g, 0.8f, 0.008f) << x << "," << y;
    }
  EXPECT_GT(seen, 20);
}

TEST(BRDFDiffuseRender, PlaneUnderADirectionalLightFollowsTheCosine) {
  auto render = [](float deg) {
    Scene sc(4, 4);
    const float t = deg * 3.14159265f / 180.0f;
    sc.light.toLight = Vector(std::sin(t), 0.0f, std::cos(t));
    ScenePlugin *lights = sc.add();
    lights->light = &sc.light;
    // A plane facing the camera (+z) at z = -3, filling the view.
    auto plane = std::make_unique<RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1, 0, 0), Vector(0, 1, 0), 10.0f, 10.0f);
    plane->shader = sc.shader.get();
    sc.add()->prims.push_back(std::move(plane));
    EXPECT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    return sc.pixel(1, 2);
  };
  const Color at0 = render(0.0f), at60 = render(60.0f);
  EXPECT_NEAR(at0.r, 0.8f, 0.008f);
  EXPECT_NEAR(at60.r / at0.r, 0.5f, 0.005f);
}

} // namespace
