// Shading through the renderer: white furnaces under brute-force GI, the
// square light against its analytic form factor along its three paths,
// shadows through occluders, transparency and emission, and images that do
// not depend on the thread count.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumo/region_channel_callback.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/engine_services.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"

using namespace shading_test;
using channel_fixtures::ElementCallback;
using render_fixtures::RenderSetup;

namespace {

// A renderer with the shading scene type, no default light, a black
// environment and a sampler that takes every sample it is asked for.
struct Scene {
  // The descriptor and the shaders outlive the plug-ins the setup deletes.
  SceneDesc desc;
  std::vector<std::unique_ptr<SamplerShader>> shaders;
  RenderSetup s;

  Scene(int w, int h, int threads) : s(w, h, 8, threads) {
    s.manager->registerPluginDesc(&desc, nullptr);
    s.sdata.params.options.light_doDefaultLights = 0;
    s.sdata.params.dmc_sampler.adaptive_threshold = 0.0f;
    s.fdata.fov = 0.7853982f;
  }
  ScenePlugin *add() { return static_cast<ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0)); }
  SamplerShader *keep(std::unique_ptr<SamplerShader> sh) {
    shaders.push_back(std::move(sh));
    return shaders.back().get();
  }
  SpherePrim *sphere(Vector c, double r, SamplerShader *sh) {
    auto p = std::make_unique<SpherePrim>(c, r);
    p->shader = sh;
    SpherePrim *raw = p.get();
    add()->prims.push_back(std::move(p));
    return raw;
  }
  RectPrim *rect(Vector c, Vector u, Vector v, float hu, float hv, Shadeable *sh, ScenePlugin *into = nullptr) {
    auto p = std::make_unique<RectPrim>(c, u, v, hu, hv);
    p->shader = sh;
    RectPrim *raw = p.get();
    (into ? into : add())->prims.push_back(std::move(p));
    return raw;
  }
  void gi(int subdivs, int depth) {
    s.sdata.params.gi.on = 1;
    s.sdata.params.gi.primary_engine = 2;
    s.sdata.params.gi.secondary_engine = 2;
    s.sdata.params.gi.dmcgi_subdivs = subdivs;
    s.sdata.params.gi.dmcgi_depth = depth;
  }
  Color pixel(int x, int y) {
    Color c(-1.0f);
    EXPECT_TRUE(s.vfb->getPixel(126, x, y, c));
    return c;
  }
};

TEST(WhiteFurnace, ConvexSphereReflectsItsReflectanceOfAWhiteEnvironment) {
  const int w = 16, h = 16;
  Scene sc(w, h, 2);
  sc.s.fdata.background = Color(1.0f);
  sc.gi(8, 3);
  const Vector c(0.0f, 0.0f, -3.0f);
  sc.sphere(c, 1.0, sc.keep(lambertShader(Color(0.8f))));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  int seen = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Color p = sc.pixel(x, y);
      if (pixelSeesSphere(x, y, w, h, c, 1.0)) {
        ++seen;
        EXPECT_NEAR(p.r, 0.8f, 0.008f) << x << "," << y;
        EXPECT_NEAR(p.b, 0.8f, 0.008f) << x << "," << y;
      } else {
        EXPECT_EQ(p, Color(1.0f)) << x << "," << y;
      }
    }
  EXPECT_GT(seen, 20);
}

TEST(WhiteFurnace, InsideAClosedSelfLitSphereTheRadianceIsEmissionOverOneMinusRho) {
  Scene sc(6, 6, 2);
  sc.gi(4, 30);
  sc.sphere(Vector(0.0f, 0.0f, 0.0f), 2.0, sc.keep(lambertShader(Color(0.5f), Color(0.5f))));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const Color p = sc.pixel(x, y);
      EXPECT_NEAR(p.g, 1.0f, 0.01f) << x << "," << y;
    }
}

// Russian roulette past the second bounce keeps the closed furnace's
// radiance, E / (1 - rho) = 1 (what thirty bounces give without it, all but
// exactly), on average over the image, while most deep rays go untraced.
TEST(WhiteFurnace, RussianRouletteKeepsTheMeanAndTracesFewerRays) {
  struct Result {
    double mean;
    uint64_t rays;
  };
  auto render = [](int roulette) {
    Scene sc(8, 8, 2);
    sc.gi(8, 30);
    sc.s.sdata.rouletteBounce = roulette;
    sc.sphere(Vector(0.0f, 0.0f, 0.0f), 2.0, sc.keep(lambertShader(Color(0.5f), Color(0.5f))));
    EXPECT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    double sum = 0.0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) sum += sc.pixel(x, y).g;
    RayServerInterface *rs = sc.s.renderer.getRayServer();
    return Result{sum / 64.0, rs ? rs->raysTraced() : 0};
  };
  const Result off = render(0), on = render(2);
  EXPECT_NEAR(off.mean, 1.0, 1e-3);
  EXPECT_NEAR(on.mean, off.mean, 0.03) << "three standard errors of the mean of 4096 paths";
  EXPECT_LT(on.rays * 2, off.rays) << on.rays << " rays against " << off.rays;
}

TEST(WhiteFurnace, GIDepthBoundsTheBounces) {
  // Three bounces of 0.5 after the emission: 0.5 + 0.25 + 0.125 + 0.0625.
  Scene sc(2, 2, 1);
  sc.gi(2, 3);
  sc.sphere(Vector(0.0f, 0.0f, 0.0f), 2.0, sc.keep(lambertShader(Color(0.5f), Color(0.5f))));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_NEAR(sc.pixel(0, 0).r, 0.9375f, 1e-4f);
}

TEST(Render, OneAndFourThreadsGiveTheSameImage) {
  auto render = [](int threads) {
    Scene sc(24, 20, threads);
    sc.s.fdata.background = Color(0.9f, 0.8f, 1.0f);
    sc.gi(3, 3);
    sc.sphere(Vector(0.2f, 0.0f, -3.0f), 0.8, sc.keep(lambertShader(Color(0.6f, 0.5f, 0.4f))));
    sc.rect(Vector(0.0f, -0.8f, -3.0f), Vector(0.0f, 0.0f, 1.0f), Vector(1.0f, 0.0f, 0.0f), 20.0f, 20.0f,
            sc.keep(lambertShader(Color(0.5f))));
    EXPECT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    std::vector<float> px;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) {
        const Color c = sc.pixel(x, y);
        px.insert(px.end(), {c.r, c.g, c.b});
      }
    return px;
  };
  const std::vector<float> one = render(1), four = render(4);
  ASSERT_EQ(one.size(), four.size());
  int differ = 0;
  for (size_t i = 0; i < one.size(); ++i) differ += one[i] != four[i];
  EXPECT_EQ(differ, 0);
  // Noise is there to be repeated: the plane under the sphere is not flat grey.
  float lo = 1e9f, hi = -1e9f;
  for (size_t i = 0; i < one.size(); i += 3) lo = std::min(lo, one[i]), hi = std::max(hi, one[i]);
  EXPECT_GT(hi - lo, 0.05f);
}

// The square light of side 2 at height h over a Lambert plane of
// reflectance 1; the shaded value at the on-axis point is the form factor.
struct LightScene {
  SquareLight light;
  LambertSampler lambert;
  Scene sc{1, 1, 1};

  explicit LightScene(float h) {
    light.centre = Vector(0.0f, 0.0f, h);
    lambert.rho = Color(1.0f);
    ScenePlugin *lp = sc.add();
    lp->light = &light;
    light.prim = sc.rect(light.centre, Vector(0.0f, 1.0f, 0.0f), Vector(1.0f, 0.0f, 0.0f), 1.0f, 1.0f, &light, lp);
    sc.rect(Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), 50.0f, 50.0f,
            sc.keep(lambertShader(Color(1.0f))));
  }
  // Begins the frame, renders the (empty) one-pixel image and runs `measure`
  // on the render thread's context, hit on the plane at the origin.
  template <class F> void measure(F f) {
    LumoPluginRenderer &r = sc.s.renderer;
    ASSERT_EQ(r.beginSequence(&sc.s.sdata), 1);
    ASSERT_EQ(r.beginFrame(&sc.s.fdata), 1);
    LumoImageData image;
    ASSERT_EQ(r.renderImage(&image), 1);
    LumoContext *rc = r.threadContext(0);
    ASSERT_NE(rc, nullptr);
    rc->clear();
    rc->pathKey = 12345;
    rc->setRay(0, 0, Vector(0.0f, 0.0f, 0.25f), Vector(0.0f, 0.0f, -1.0f), LumoContext::flagCamera, 0.0, 0.0, 1e18,
               nullptr, 1.0f);
    ASSERT_TRUE(rc->traceCurrentRay());
    ASSERT_NEAR(rc->hitPoint.z, 0.0f, 1e-6f);
    f(*rc);
    r.endFrame();
    r.endSequence();
  }
};

double formFactor(double h) {
  const double x = 1.0 / h, y = 1.0 / h;
  return 2.0 / kPi *
         (x / std::sqrt(1 + x * x) * std::atan(y / std::sqrt(1 + x * x)) +
          y / std::sqrt(1 + y * y) * std::atan(x / std::sqrt(1 + y * y)));
}

TEST(SquareLight, TheAnalyticFormFactor) {
  EXPECT_NEAR(formFactor(1.0), 0.55413, 1e-5);
  EXPECT_NEAR(formFactor(2.0), 0.23946, 1e-5);
}

TEST(SquareLight, SampledIlluminationGivesTheFormFactor) {
  for (float h : {1.0f, 2.0f}) {
    LightScene ls(h);
    ls.measure([&](LumoContext &rc) {
      const double f = formFactor(h);
      EXPECT_NEAR(rc.rayResult.color.r, f, 0.01 * f) << "through the light manager, h " << h;
      Color direct = ls.light.sampleIllumination(rc, ls.lambert, nullptr);
      EXPECT_NEAR(direct.g, f, 0.01 * f) << "sampleIllumination, h " << h;
      LightSampler *sampler = ls.light.newLightSampler(rc);
      ASSERT_NE(sampler, nullptr);
      const Color viaSampler = sampler->eval(rc, ls.lambert, nullptr);
      ls.light.deleteLightSampler(rc, sampler);
      EXPECT_NEAR(viaSampler.g, direct.g, 0.02 * f) << "the light-sampler path, h " << h;
    });
  }
}

TEST(SquareLight, MultipleImportanceWeightsOfLightAndBRDFSamplesAddUp) {
  for (float h : {1.0f, 2.0f}) {
    LightScene ls(h);
    ls.sc.gi(32, 1);
    ls.measure([&](LumoContext &rc) {
      const double f = formFactor(h);
      EXPECT_NEAR(rc.rayResult.color.r, f, 0.02 * f) << "light samples and GI rays on the light, h " << h;
      // Without light samples only the BRDF-sampled hits light the point.
      ls.light.sampled = 0;
      rc.clear();
      rc.pathKey = 777;
      rc.setRay(0, 0, Vector(0.0f, 0.0f, 0.25f), Vector(0.0f, 0.0f, -1.0f), LumoContext::flagCamera, 0.0, 0.0, 1e18,
                nullptr, 1.0f);
      rc.traceCurrentRay();
      EXPECT_NEAR(rc.rayResult.color.r, f, 0.02 * f) << "GI rays alone, h " << h;
      ls.light.sampled = 1;
    });
  }
}

TEST(SquareLight, AnOccluderOverHalfTheLightHalvesIt) {
  for (float h : {1.0f, 2.0f}) {
    LightScene ls(h);
    // Black, over x > 0 of the light as seen from the origin.
    ls.sc.rect(Vector(1.0f, 0.0f, 0.5f * h), Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), 1.0f, 2.0f,
               ls.sc.keep(lambertShader(Color(0.0f))));
    ls.measure([&](LumoContext &rc) {
      const double f = formFactor(h) * 0.5;
      EXPECT_NEAR(rc.rayResult.color.r, f, 0.02 * f) << h;
      LightSampler *sampler = ls.light.newLightSampler(rc);
      const Color viaSampler = sampler->eval(rc, ls.lambert, nullptr);
      ls.light.deleteLightSampler(rc, sampler);
      EXPECT_NEAR(viaSampler.r, f, 0.02 * f) << "the core's shadow rays, h " << h;
    });
  }
}

TEST(SquareLight, AHalfTransparentOccluderLetsHalfThrough) {
  LightScene ls(1.0f);
  ls.sc.rect(Vector(0.0f, 0.0f, 0.5f), Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), 3.0f, 3.0f,
             ls.sc.keep(lambertShader(Color(0.0f), Color(0.0f), Color(0.5f))));
  ls.measure([&](LumoContext &rc) {
    const double f = formFactor(1.0) * 0.5;
    EXPECT_NEAR(rc.rayResult.color.r, f, 0.01 * f);
  });
}

// A sheet that, met by a shadow ray, passes `t` of what comes from behind it
// and adds `glow`.
struct GlowingSheet : Shadeable {
  Color t, glow;
  GlowingSheet(Color tr, Color g) : t(tr), glow(g) {}
  void shade(LumoContext &rc) override {
    rc.shadeResult.color = glow;
    rc.shadeResult.transparency = t;
  }
};

TEST(ShadowRays, PassTheSurfacesOnTheirWayInTurnUpToTheLevelsAndPutTheirRayBack) {
  // From the lit point at the origin to the light at height 2, through two
  // sheets: at 0.5 (passes half, adds 0.1) and at 1 (passes a quarter, adds
  // 0.2). Each level's surface adds its glow times what the nearer ones pass.
  struct Case {
    int levels;
    bool sideways; // a ray that meets nothing
    float passed, added;
  };
  const Case cases[] = {
      {3, false, 0.125f, 0.1f + 0.5f * 0.2f},
      {2, false, 0.0f, 0.1f + 0.5f * 0.2f}, // the last level ends the ray: nothing passes
      {1, false, 0.0f, 0.1f},
      {3, true, 1.0f, 0.0f},
  };
  for (const Case &k : cases) {
    LightScene ls(2.0f);
    GlowingSheet near(Color(0.5f), Color(0.1f)), far(Color(0.25f), Color(0.2f));
    for (auto [sheet, z] : {std::pair<Shadeable *, float>(&near, 0.5f), {&far, 1.0f}})
      ls.sc.rect(Vector(0.0f, 0.0f, z), Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), 0.5f, 0.5f, sheet);
    ls.sc.s.sdata.params.options.mtl_transpMaxLevels = k.levels;
    ls.sc.s.sdata.params.options.mtl_transpCutoff = 0.001f;
    ls.measure([&](LumoContext &rc) {
      const Vector up(0.0f, 0.0f, 1.0f);
      LumoContext *c = rc.newLoopContext(LumoContext::rayClassSample, Color(1.0f), LumoContext::flagShadow, &up);
      ASSERT_NE(c, nullptr);
      LumoRay ray;
      ray.origin = rc.hitPoint;
      ray.direction = k.sideways ? Vector(3.0f, 0.0f, 0.1f) : Vector(0.0f, 0.0f, 1.9f);
      const Color got = c->traceUnitRay(ray, 0.0, 1.0, rc.hit.hitTag);
      const std::string at = "levels " + std::to_string(k.levels) + (k.sideways ? ", sideways" : "");
      EXPECT_NEAR(c->transmitted.g, k.passed, 1e-6f) << at;
      EXPECT_NEAR(c->opacity.g, 1.0f - k.passed, 1e-6f) << at;
      EXPECT_NEAR(got.g, k.added, 1e-6f) << at;
      EXPECT_NEAR(c->rayResult.transparency.g, k.passed, 1e-6f) << at;
      // The context holds the ray it was given, whatever the surfaces on it.
      EXPECT_EQ(c->rayOrigin, ray.origin) << at;
      EXPECT_EQ(c->rawDirection, ray.direction) << at;
      EXPECT_EQ(c->nearT, 0.0) << at;
      EXPECT_EQ(c->farT, 1.0) << at;
      c->release();
    });
  }
}

TEST(Render, TransparentSurfacesPassTheRayOnAndEmittersShowTheirLight) {
  Scene sc(8, 8, 1);
  sc.s.fdata.background = Color(1.0f);
  // A half-transparent black sheet in front of the environment, and an
  // emitting sphere seen through nothing.
  sc.rect(Vector(-1.0f, 0.0f, -2.0f), Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), 1.0f, 3.0f,
          sc.keep(lambertShader(Color(0.0f), Color(0.0f), Color(0.5f))));
  sc.sphere(Vector(0.6f, 0.0f, -2.0f), 0.4, sc.keep(emitterShader(Color(0.2f, 0.4f, 0.6f))));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_NEAR(sc.pixel(0, 4).r, 0.5f, 1e-6f) << "half of the environment through the sheet";
  const Color e = sc.pixel(6, 4);
  EXPECT_NEAR(e.r, 0.2f, 1e-6f);
  EXPECT_NEAR(e.b, 0.6f, 1e-6f);
}

TEST(Render, TheDeterministicImageSamplerSmoothsEdgesAndKeepsFlatAreasExact) {
  const int w = 16, h = 16;
  Scene sc(w, h, 3);
  sc.s.fdata.background = Color(1.0f);
  sc.s.sdata.params.image_sampler.type = 1;
  sc.s.sdata.params.image_sampler.dmc_minSubdivs = 2;
  sc.s.sdata.params.image_sampler.dmc_maxSubdivs = 4;
  sc.s.sdata.params.image_sampler.dmc_threshold = 0.001f;
  sc.gi(4, 2);
  const Vector c(0.0f, 0.0f, -3.0f);
  sc.sphere(c, 1.0, sc.keep(lambertShader(Color(0.8f))));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  int between = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = sc.pixel(x, y).r;
      EXPECT_GE(v, 0.8f - 1e-5f);
      EXPECT_LE(v, 1.0f + 1e-5f);
      if (v > 0.805f && v < 0.995f) ++between;
    }
  EXPECT_GT(between, 4) << "pixels on the silhouette mix sphere and environment";
  EXPECT_NEAR(sc.pixel(8, 8).r, 0.8f, 1e-5f);
  EXPECT_EQ(sc.pixel(0, 0), Color(1.0f));
}

TEST(Media, AClearObjectWithAMediumAttenuatesTheRayByItsPathInside) {
  Scene sc(9, 9, 1);
  sc.s.fdata.background = Color(1.0f);
  Fog fog;
  fog.sigma = 0.5f;
  // A clear sphere of radius 1 at distance 4: the centre pixel's ray runs 2
  // units inside it.
  SpherePrim *s =
      sc.sphere(Vector(0.0f, 0.0f, -4.0f), 1.0, sc.keep(lambertShader(Color(0.0f), Color(0.0f), Color(1.0f))));
  s->volume = &fog;
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_NEAR(sc.pixel(4, 4).r, std::exp(-0.5f * 2.0f), 1e-4f);
  EXPECT_EQ(sc.pixel(0, 0), Color(1.0f)) << "rays that miss see no medium";
}

TEST(Media, TheMediumABSDFGivesIsEnteredAndLeftToo) {
  Scene sc(9, 9, 1);
  sc.s.fdata.background = Color(1.0f);
  Fog fog;
  fog.sigma = 0.25f;
  sc.sphere(Vector(0.0f, 0.0f, -4.0f), 1.0, sc.keep(lambertShader(Color(0.0f), Color(0.0f), Color(1.0f), &fog)));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_NEAR(sc.pixel(4, 4).r, std::exp(-0.25f * 2.0f), 1e-4f);
}

TEST(Media, EnteringAndLeavingFollowTheSidesOfTheSurface) {
  Fog glass;
  glass.ior = 1.5f;
  LumoContext rc;
  rc.hit.volume = &glass;
  rc.backSide = 0;
  EXPECT_FLOAT_EQ(rc.getRelativeIOR(), 1.5f) << "from outside into the object";
  rc.updateMedia(&glass, 1, 1);
  EXPECT_EQ(rc.currentVolume(), static_cast<LumoVolume *>(&glass));
  rc.backSide = 1;
  EXPECT_FLOAT_EQ(rc.getRelativeIOR(), 1.5f) << "the same ratio on the way out";
  rc.updateMedia(&glass, 0, 0);
  EXPECT_EQ(rc.currentVolume(), static_cast<LumoVolume *>(&glass)) << "modify 0 changes nothing";
  rc.updateMedia(&glass, -1, 1);
  EXPECT_EQ(rc.currentVolume(), nullptr);
}

TEST(Render, ObjectsHiddenFromTheCameraLetCameraRaysPass) {
  Scene sc(9, 9, 1);
  sc.s.fdata.background = Color(0.25f, 0.5f, 1.0f);
  Visibility hidden;
  hidden.visible = 0;
  SpherePrim *s = sc.sphere(Vector(0.0f, 0.0f, -4.0f), 1.0, sc.keep(lambertShader(Color(0.8f))));
  s->lumoShadeData = &hidden;
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(sc.pixel(4, 4), Color(0.25f, 0.5f, 1.0f));
}

TEST(SquareLight, AnObjectsLightListLimitsItsLights) {
  LightScene ls(1.0f);
  // A second, brighter light over the first one.
  SquareLight bright;
  bright.centre = Vector(0.0f, 0.0f, 1.0f);
  bright.radiance = Color(2.0f);
  ScenePlugin *bp = ls.sc.add();
  bp->light = &bright;
  ls.measure([&](LumoContext &rc) {
    const double f = formFactor(1.0);
    EXPECT_NEAR(rc.rayResult.color.r, 3.0 * f, 0.03 * f) << "both lights";
    LightList only;
    only.lights.append(&bright);
    auto *plane = static_cast<PluginBase *>(rc.hit.shadeData);
    plane->addInterface(&only, 0);
    rc.clear();
    rc.pathKey = 12345;
    rc.setRay(0, 0, Vector(0.0f, 0.0f, 0.25f), Vector(0.0f, 0.0f, -1.0f), LumoContext::flagCamera, 0.0, 0.0, 1e18,
              nullptr, 1.0f);
    rc.traceCurrentRay();
    EXPECT_NEAR(rc.rayResult.color.r, 2.0 * f, 0.02 * f) << "the listed light alone";
    plane->removeInterface(&only);
  });
}

TEST(Render, EachRenderHasAStampOfItsOwn) {
  Scene a(1, 1, 1), b(1, 1, 1);
  a.s.renderOneFrame();
  b.s.renderOneFrame();
  EXPECT_NE(a.s.sdata.renderStamp, 0);
  EXPECT_NE(b.s.sdata.renderStamp, 0);
  EXPECT_NE(a.s.sdata.renderStamp, b.s.sdata.renderStamp);
}

// Contexts of one thread take their stamps from one counter: two contexts
// (of one depth, say) never hold the same stamp for different shadings.
TEST(ShadeStamps, NoTwoContextsOfAThreadShareOne) {
  struct Thread : LumoThreadData {
    LumoContext *getContext() override { return nullptr; }
    int trace(LumoContext &) override { return 0; }
  } thread;
  LumoContext a, b;
  a.threadData = b.threadData = &thread;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 6; ++i) {
    LumoContext &c = i % 3 == 0 ? b : a;
    c.nextStamp();
    EXPECT_NE(c.shadeStamp, 0u);
    for (uint32_t s : seen) EXPECT_NE(s, c.shadeStamp) << i;
    seen.push_back(c.shadeStamp);
  }
  // The counter passes over 0.
  thread.lastStamp = ~uint32_t(0);
  a.nextStamp();
  EXPECT_EQ(a.shadeStamp, 1u);
}

// A context marks the record it takes as a valid hit measured from its ray's
// origin; the record of no hit holds no marks.
TEST(HitRecords, TheContextMarksTheRecordItTakes) {
  LumoContext c;
  IntersectionData record;
  record.distanceRule = 1;
  record.gnormal = record.normal = Vector(0.0f, 0.0f, 1.0f);
  c.finishHit(1, &record);
  EXPECT_EQ(c.hit.validHitMarks, 1);
  EXPECT_EQ(c.hit.distanceRule, 0);
  c.finishHit(0);
  EXPECT_EQ(c.hit.validHitMarks, 0);
}

TEST(EngineServices, TheSequenceOffersTheHostTheCoresLightManagerSamplersAndTheColourMapping) {
  LightScene ls(1.0f);
  ls.sc.s.sdata.params.color_mapping.gamma = 2.0f;
  ls.sc.s.sdata.params.color_mapping.clamp_output = 1;
  ls.sc.s.sdata.params.color_mapping.clamp_level = 0.75f;
  LumoSequenceData &sd = ls.sc.s.sdata;
  ls.measure([&](LumoContext &rc) {
    auto *host = static_cast<EngineHostInterface *>(sd.newInterface(EXT_GI_ENGINE_SETTINGS));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getPluginManager(), ls.sc.s.manager);
    EXPECT_EQ(host->getMode(), 0);
    auto *provider = static_cast<LightManagerProvider *>(sd.newInterface(EXT_PHOTON_LIGHT_MANAGER));
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->getLightManager(), sd.globalLightManager);
    EXPECT_EQ(provider->getLightManager()->getNumLights(), 1);
    ASSERT_NE(sd.engineServices, nullptr);
    EngineServices &es = *sd.engineServices;
    EXPECT_EQ(es.maxTraceDepth, sd.params.options.mtl_maxDepth);
    // Pixel samplers: values in [0, 1), the same for the same pixel and sample.
    PixelSampler *a = es.pixelSamplers->get(2, rc.getRenderThreadIndex());
    a->setPixel(3, 4);
    a->setSampleIndex(7);
    a->reset();
    const float a0 = a->next(), a1 = a->next();
    EXPECT_GE(a0, 0.0f);
    EXPECT_LT(a1, 1.0f);
    EXPECT_NE(a0, a1);
    a->reset();
    EXPECT_EQ(a->next(), a0);
    a->setOffset(1);
    a->reset();
    EXPECT_NE(a->next(), a0);
    es.pixelSamplers->giveBack(a, rc.getRenderThreadIndex());
    EXPECT_EQ(es.pixelSamplers->get(2, rc.getRenderThreadIndex()), a) << "given back, taken again";
    es.pixelSamplers->giveBack(a, rc.getRenderThreadIndex());
    // The colour transform: gamma 2 then the clamp.
    Color c(0.25f, 4.0f, 0.0f);
    es.colorTransform->transformInPlace(c, 0.0, 0.0);
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
    EXPECT_NEAR(c.g, 0.75f, 1e-6f);
    float rgba[4];
    es.colorTransform->transformTo(Color(0.04f), 1.0, 2.0, rgba);
    EXPECT_NEAR(rgba[0], 0.2f, 1e-6f);
    EXPECT_EQ(rgba[3], 1.0f);
    // The direct light manager lists the frame's lights; clear and rebuild.
    EXPECT_EQ(es.directLights->getNumLights(), 1);
    EXPECT_EQ(es.directLights->getLight(0), static_cast<LightInterface *>(&ls.light));
    es.directLights->clear(nullptr);
    EXPECT_EQ(es.directLights->getNumLights(), 0);
    es.directLights->rebuild(nullptr);
    EXPECT_EQ(es.directLights->getNumLights(), 1);
  });
  EXPECT_EQ(sd.newInterface(EXT_GI_ENGINE_SETTINGS), nullptr) << "gone with the sequence";
  EXPECT_EQ(sd.engineServices, nullptr);
}

// A matte surface's GI shadows: under a white environment, with a black
// square hanging above the point, the light the point would get with
// nothing around it is the environment's, the GI it gets that less the
// square's form factor; without GI both are black.
TEST(MatteShading, GIShadowsAreTheOpenAndTheOccludedEnvironment) {
  for (int gi : {1, 0}) {
    SCOPED_TRACE(gi);
    LightScene ls(1.0f);
    ls.sc.s.fdata.background = Color(1.0f);
    ls.light.prim->shader = ls.sc.keep(lambertShader(Color(0.0f)));
    if (gi) ls.sc.gi(32, 1);
    ls.measure([&](LumoContext &rc) {
      Color g1, g2;
      rc.sequenceData->globalLightManager->evalMatte(rc, g1, g2);
      const double f = formFactor(1.0);
      EXPECT_NEAR(g1.r, gi ? 1.0 : 0.0, 0.01) << "the open hemisphere";
      EXPECT_NEAR(g2.r, gi ? 1.0 - f : 0.0, 0.02) << "the square takes its form factor";
    });
  }
}

// A mirror of filter colour whose reflection rays feed the reflection
// channel (alias 102).
class MirrorSampler final : public BRDFSampler, public BSDFSampler {
public:
  Color filter{0.5f};
  Color getDiffuseColor(Color &) override { return Color(0.0f); }
  Color getLightMult(Color &) override { return Color(0.0f); }
  Color eval(const LumoContext &, const Vector &, Color &, Color &, float, int) override { return Color(0.0f); }
  int getNumSamples(const LumoContext &, int) override { return 1; }
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override {
    samplerId = int(0x894032ACu);
    return const_cast<LumoContext &>(rc).spawnRay(2, &filter, LumoContext::childGlossyReflection, &rc.normal);
  }
  float setupContext(const LumoContext &rc, LumoContext &child, float, int) override {
    const Vector &in = rc.unitDirection;
    const Vector r = in - rc.normal * (2.0f * dotf(in, rc.normal));
    child.setRay(child.ids[0], child.ids[1], rc.hitPoint, r, child.rayFlags, child.rayTime, 0.0, 1e18,
                 child.rayDifferentials, child.rayWeight);
    child.probability = deltaDensity;
    return 1.0f;
  }
  RenderChannelsInfo *getRenderChannels() override { return &RenderChannelsInfo::reflectChannels; }
  BRDFSampler *getBRDF(BSDFSide) override { return this; }
};

// The mirror's reflection reaches the frame buffer's reflection channel:
// filter x background where the sphere is, black elsewhere; a channel no
// shader writes stays black.
TEST(RenderChannels, AMirrorsReflectionRaysFillTheReflectionChannel) {
  const int w = 12, h = 12;
  Scene sc(w, h, 2);
  sc.s.fdata.background = Color(0.2f, 0.4f, 0.6f);
  ElementCallback reflection(102, "Reflection"), refraction(103, "Refraction"), rawLight(111, "Raw Light");
  RegionCallbackChannel reflectionChannel(&reflection), refractionChannel(&refraction), rawLightChannel(&rawLight);
  sc.s.sdata.outputChannels = {&reflectionChannel, &refractionChannel, &rawLightChannel};
  auto shader = std::make_unique<SamplerShader>();
  shader->make = [](LumoContext &) -> BSDFSampler * { return new MirrorSampler; };
  shader->drop = [](BSDFSampler *b) { delete static_cast<MirrorSampler *>(b); };
  const Vector c(0.0f, 0.0f, -3.0f);
  sc.sphere(c, 1.0, sc.keep(std::move(shader)));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  const Color want(0.1f, 0.2f, 0.3f);
  int seen = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color r(-1.0f), t(-1.0f), raw(-1.0f);
      ASSERT_TRUE(sc.s.vfb->getPixel(102, x, y, r));
      ASSERT_TRUE(sc.s.vfb->getPixel(103, x, y, t));
      ASSERT_TRUE(sc.s.vfb->getPixel(111, x, y, raw));
      EXPECT_EQ(t, Color(0.0f)) << x << "," << y;
      EXPECT_EQ(raw, Color(0.0f)) << x << "," << y;
      if (pixelSeesSphere(x, y, w, h, c, 1.0)) {
        ++seen;
        EXPECT_NEAR(r.r, want.r, 1e-6f) << x << "," << y;
        EXPECT_NEAR(r.g, want.g, 1e-6f) << x << "," << y;
        EXPECT_NEAR(r.b, want.b, 1e-6f) << x << "," << y;
        // The mirror's whole colour is its reflection.
        const Color p = sc.pixel(x, y);
        EXPECT_NEAR(p.b, want.b, 1e-6f) << x << "," << y;
      } else {
        EXPECT_EQ(r, Color(0.0f)) << x << "," << y;
      }
    }
  EXPECT_GT(seen, 10);
}

// A shader writing through the camera sample's G-buffer fragment: by the
// index of a callback in the sequence's output channels and by alias. Child
// rays have no G-buffer fragment.
TEST(RenderChannels, TheGBufferFragmentWritesIndexedAndAliasedChannels) {
  const int w = 10, h = 10;
  Scene sc(w, h, 2);
  ElementCallback refraction(112, "Raw Shadow"), selfIllum(104, "Self-illumination"), matte(128, "Matte Shadow");
  struct : SequenceDataOutputChannels {
    PluginBase *getPlugin() override { return nullptr; }
  } record;
  RegionChannelCallback *entries[] = {&refraction, &selfIllum, &matte};
  for (RegionChannelCallback *cb : entries) record.channels.append(cb);
  ASSERT_TRUE(sc.s.sdata.addInterface(&record, 0));
  std::atomic<int> childFragments{0}, cameraFragments{0};
  auto shader = std::make_unique<SamplerShader>();
  shader->make = [&](LumoContext &rc) -> BSDFSampler * {
    Fragment *f = rc.getGBufferFragment();
    if (rc.rayLevel > 0 && f) ++childFragments;
    if (rc.rayLevel == 0 && f) {
      ++cameraFragments;
      f->setIndexedChannel(1, Color(0.25f, 0.5f, 0.75f));
      // A channel index past the record's end is ignored.
      f->setIndexedChannel(7, Color(9.0f));
      const Color m(0.125f);
      f->setValue(128, &m);
    }
    return new MirrorSampler;
  };
  shader->drop = [](BSDFSampler *b) { delete static_cast<MirrorSampler *>(b); };
  const Vector c(0.0f, 0.0f, -3.0f);
  sc.sphere(c, 1.0, sc.keep(std::move(shader)));
  // Behind the camera: only the mirror's reflections reach it.
  std::atomic<int> childHits{0};
  auto behind = std::make_unique<SamplerShader>();
  behind->make = [&](LumoContext &rc) -> BSDFSampler * {
    if (rc.rayLevel > 0) ++childHits;
    if (rc.getGBufferFragment()) ++childFragments;
    auto *e = new EmitterSampler;
    e->emission = Color(0.0f);
    return e;
  };
  behind->drop = [](BSDFSampler *b) { delete static_cast<EmitterSampler *>(b); };
  sc.rect(Vector(0.0f, 0.0f, 1.0f), Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), 50.0f, 50.0f,
          sc.keep(std::move(behind)));
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  sc.s.sdata.removeInterface(&record);
  EXPECT_GT(cameraFragments.load(), 10);
  EXPECT_GT(childHits.load(), 0);
  EXPECT_EQ(childFragments.load(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color si(-1.0f), m(-1.0f), t(-1.0f);
      ASSERT_TRUE(sc.s.vfb->getPixel(104, x, y, si));
      ASSERT_TRUE(sc.s.vfb->getPixel(128, x, y, m));
      ASSERT_TRUE(sc.s.vfb->getPixel(112, x, y, t));
      const bool in = pixelSeesSphere(x, y, w, h, c, 1.0);
      EXPECT_EQ(si, in ? Color(0.25f, 0.5f, 0.75f) : Color(0.0f)) << x << "," << y;
      EXPECT_EQ(m, in ? Color(0.125f) : Color(0.0f)) << x << "," << y;
      EXPECT_EQ(t, Color(0.0f)) << x << "," << y;
    }
}

} // namespace
