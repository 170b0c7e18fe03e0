// BRDFSSS2 rendered through the core's prepass: a plane lit evenly diffuses
// the light it receives back as its diffuse reflectance, a sphere renders
// finite pixels, and with no scattering, no map, the image is black.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lumo/sdk.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/shadeable.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/def_params.h"

using namespace LUtils;

namespace {

// Unshadowed light along +z onto whatever faces it.
class SSS2FrontLight : public LightInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  // Each point is lit from one fixed direction with white light, and neither position nor shadow
  // enters, so a plane whose normal is +z gets the same light at each pixel; the reflectance test
  // rests on that.
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *) override {
    Color lc(1.0f), uc(1.0f);
    return brdf.eval(rc, Vector(0.0f, 0.0f, 1.0f), lc, uc, 1e18f, brdfEvalDiffuse | brdfEvalSpecular);
  }
};

// Lends the plug-in's BSDF to the test primitives. Samplers are made and released by the same
// interface, which this class only points to and does not own.
class SSS2Surface : public shading_test::BSDFShadeable {
public:
  explicit SSS2Surface(BSDFInterface *b) : bsdf(b) {}
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override { return bsdf->newBSDF(rc, flags); }
  void deleteBSDF(LumoContext &rc, BSDFSampler *s) override { bsdf->deleteBSDF(rc, s); }

private:
  BSDFInterface *bsdf;
};

// Members are destroyed from last to first, so the render setup goes before the surface, the
// light, the parameter values and the descriptor that were handed out as raw pointers. Keep those
// declared above it.
struct SSS2Scene {
  shading_test::SceneDesc desc;
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
  SSS2FrontLight light;
  std::unique_ptr<SSS2Surface> surface;
  render_fixtures::RenderSetup s{8, 8, 4, 2};
  Plugin *sss = nullptr;

  SSS2Scene() {
    s.manager->registerPluginDesc(&desc, nullptr);
    s.sdata.params.options.light_doDefaultLights = 0;
    s.fdata.fov = 0.7853982f;
    // The map's samples hold light only where the shading gathers GI; a
    // black environment adds none.
    s.sdata.params.gi.on = 1;
    s.sdata.params.gi.primary_engine = 2;
    s.sdata.params.gi.secondary_engine = 2;
    s.sdata.params.gi.dmcgi_subdivs = 1;
    s.sdata.params.gi.dmcgi_depth = 1;
    EXPECT_NE(s.manager->loadLibrary(LumoTest::inBuild(BRDF_SSS2_LIBRARY).c_str(), nullptr, nullptr), nullptr);
    sss = s.manager->newPlugin("BRDFSSS2", nullptr, 0);
    EXPECT_NE(sss, nullptr);
    // A fatal gtest assertion cannot be used in a constructor, so this returns early with a null
    // plug-in and no surface; each test asserts sss before it calls set, which dereferences it.
    if (!sss) return;
    surface = std::make_unique<SSS2Surface>(static_cast<BSDFInterface *>(sss->newInterface(EXT_BSDF)));
    static_cast<shading_test::ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))->light = &light;
  }
  // Takes ownership of the value and keeps it as long as the scene lives, since the plug-in is
  // handed only the raw pointer.
  void set(LumoPluginParameter *v) {
    values.emplace_back(v);
    static_cast<LumoPluginInterface *>(sss->newInterface(EXT_LUMO_PLUGIN))->setParameter(v);
  }
  void add(std::unique_ptr<shading_test::ShadedPrimitive> prim) {
    // Has to come before the push, because the move leaves prim empty.
    prim->shader = surface.get();
    static_cast<shading_test::ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))
        ->prims.push_back(std::move(prim));
  }
  // Renders once and returns the 64 pixels row by row, so "pixel 10" in a failure message is x =
  // 2, y = 1.
  std::vector<Color> render() {
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    std::vector<Color> img;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Starts negative so that a pixel that could not be read is not taken for a black one.
        Color c(-1.0f);
        EXPECT_TRUE(s.vfb->getPixel(126, x, y, c));
        img.push_back(c);
      }
    return img;
  }
};

std::unique_ptr<shading_test::RectPrim> facingPlane() {
  return std::make_unique<shading_test::RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1, 0, 0), Vector(0, 1, 0), 20.0f,
                                                  20.0f);
}

TEST(BRDFSSS2Render, AnEvenlyLitPlaneDiffusesItsReflectance) {
  SSS2Scene sc;
  ASSERT_NE(sc.sss, nullptr);
  // Three different values, so that swapped channels would fail too.
  const Color rho(0.7f, 0.5f, 0.3f);
  sc.set(new DefColorParam("diffuse_reflectance", rho));
  // Only the diffusion, no single share, over a mean free path longer than
  // the samples' spacing (this camera gives no differentials to blur by).
  sc.set(new DefIntParam("single_scatter", 0));
  sc.set(new DefRealParam("scatter_radius_mult", 100.0f));
  sc.add(facingPlane());
  const std::vector<Color> img = sc.render();
  for (size_t i = 0; i < img.size(); ++i) {
    const Color &p = img[i];
    EXPECT_NEAR(p.r, rho.r, 2e-3f) << "pixel " << i;
    EXPECT_NEAR(p.g, rho.g, 2e-3f);
    EXPECT_NEAR(p.b, rho.b, 2e-3f);
  }
}

TEST(BRDFSSS2Render, WithoutScatteringNoMapIsMadeAndNothingDiffuses) {
  SSS2Scene sc;
  ASSERT_NE(sc.sss, nullptr);
  sc.set(new DefIntParam("front_scatter", 0));
  sc.set(new DefIntParam("back_scatter", 0));
  sc.set(new DefIntParam("single_scatter", 0));
  sc.set(new DefRealParam("prepass_blur", 0.0f));
  sc.add(facingPlane());
  for (const Color &p : sc.render()) EXPECT_EQ(p.r + p.g + p.b, 0.0f);
}

TEST(BRDFSSS2Render, ASphereThroughThePrepassRendersFinitePixels) {
  // Each mode gets a scene of its own. Pixels beside the sphere may stay black, so only the sum of
  // the red channel has to be positive, while each pixel has to be finite.
  for (int single : {0, 1, 2}) {
    SSS2Scene sc;
    ASSERT_NE(sc.sss, nullptr);
    sc.set(new DefIntParam("single_scatter", single));
    sc.set(new DefIntParam("subdivs", 2));
    sc.add(std::make_unique<shading_test::SpherePrim>(Vector(0.0f, 0.0f, -3.0f), 1.0));
    double lit = 0.0;
    for (const Color &p : sc.render()) {
      EXPECT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b)) << single;
      lit += p.r;
    }
    EXPECT_GT(lit, 0.0) << single;
  }
}

} // namespace
