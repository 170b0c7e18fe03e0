// MtlAngleBlend as the plug-in manager loads it: the blend curves against
// their closed forms, the view angle, which sampler each angle hands out and
// how the layered blend weighs the two materials, and that samplers go back
// to the material that handed them out even under a wrapper that restores
// the normal first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "lumo/sdk.h"
#include "lumo/shading/layered_bsdf.h"
#include "plugins/brdf/base/angle_blend.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/plugins/brdf/material_scene.h"
#include "tests/support/build_paths.h"
#include "tests/support/displacement_fixtures.h"
#include "tests/support/fake_renderer.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;
using namespace brdftest;

namespace {

TEST(AngleBlendCurves, EachCurveMatchesItsClosedForm) {
  const double invSqrt2Pi = 1.0 / std::sqrt(2.0 * testPi);
  struct Case {
    int kind;
    float t;
    double expected;
  };
  for (const Case &c : std::vector<Case>{{0, 0.0f, 0.0},
                                         {0, 0.3f, 0.3},
                                         {1, 0.0f, std::exp(-0.5) * invSqrt2Pi},
                                         {1, 1.0f, 1.0 - invSqrt2Pi},
                                         {2, 0.0f, 1.0 / (1.0 + std::exp(4.0))},
                                         {2, 1.0f, 1.0 / (1.0 + std::exp(-2.0))},
                                         {3, 0.0f, 2.0 * std::exp(-std::exp(1.5))},
                                         {3, 1.0f, 2.0 * std::exp(-1.0)},
                                         {4, 0.0f, 0.0},
                                         {4, 1.0f, std::cbrt(4.0) / 2.0},
                                         {5, 0.0f, -7.0},
                                         {5, 0.5f, 1.0},
                                         {5, 1.0f, 9.0},
                                         {6, 0.0f, 0.0},
                                         {6, 0.5f, 0.4},
                                         {6, 1.0f, 1.0},
                                         {9, 0.7f, 0.5},
                                         {-1, 0.2f, 0.5}})
    EXPECT_NEAR(angleBlendCurve(c.t, c.kind), c.expected, 1e-5) << c.kind << " at " << c.t;
}

TEST(AngleBlendCurves, TheViewAngleIsMeasuredFromTheNormalAndADegenerateOneIsARightAngle) {
  ThreadContext t(0);
  setPlaneHit(t.rc, 30.0f);
  t.rc.rawDirection = t.rc.rawDirection * 4.0f;
  EXPECT_NEAR(angleBlendViewAngle(t.rc, true), 30.0 * testPi / 180.0, 1e-5);
  EXPECT_NEAR(angleBlendViewAngle(t.rc, false), 150.0 * testPi / 180.0, 1e-5);
  t.rc.rawDirection = Vector(1.0f, 0.0f, 1e-7f);
  EXPECT_EQ(angleBlendViewAngle(t.rc, true), 3.1415927f / 2.0f);
}

// A material whose samplers are the diffuse BRDF's; it counts what it hands
// out and what comes back, and notes anything given back that it never
// handed out.
class LedgerMaterial : public PluginBase, public MaterialInterface, public BSDFInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MATERIAL) return static_cast<MaterialInterface *>(this);
    if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
    if (id == kLedgerExtra && answersExtra) return static_cast<MaterialInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  void shade(LumoContext &) override {}
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    BSDFSampler *s = inner->newBSDF(rc, flags);
    if (s) out.push_back(s);
    return s;
  }
  void deleteBSDF(LumoContext &rc, BSDFSampler *s) override {
    auto it = std::find(out.begin(), out.end(), s);
    if (it == out.end()) {
      ++foreign;
      return;
    }
    out.erase(it);
    inner->deleteBSDF(rc, s);
  }
  static constexpr uint64_t kLedgerExtra = 0x5A5A0001;
  BSDFInterface *inner = nullptr;
  std::vector<BSDFSampler *> out;
  int foreign = 0;
  bool answersExtra = false;
};

class AngleBlendTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    for (const char *path : {MTL_ANGLE_BLEND_LIBRARY, MTL_ROUND_EDGES_LIBRARY, BRDF_DIFFUSE_LIBRARY})
      ASSERT_NE(manager->loadLibrary(LumoTest::inBuild(path).c_str(), &host, nullptr), nullptr) << path;
    diffuse = manager->newPlugin("BRDFDiffuse", &host, 0);
    ASSERT_NE(diffuse, nullptr);
    lumo(diffuse)->renderBegin(&r);
    lumo(diffuse)->frameBegin(&r);
    for (LedgerMaterial *m : {&one, &two}) m->inner = static_cast<BSDFInterface *>(diffuse->newInterface(EXT_BSDF));
  }
  void TearDown() override {
    EXPECT_TRUE(one.out.empty());
    EXPECT_TRUE(two.out.empty());
    EXPECT_EQ(one.foreign + two.foreign, 0);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  static LumoPluginInterface *lumo(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  void set(Plugin *p, LumoPluginParameter *v) {
    values.emplace_back(v);
    ASSERT_EQ(lumo(p)->setParameter(v), 1) << v->getName();
  }
  // An angle blend of one over two, flipped view, linear unless asked.
  Plugin *blend(float start, float stop, int kind) {
    Plugin *m = manager->newPlugin("MtlAngleBlend", &host, 0);
    set(m, new DefPluginParam("mtl_one", &one));
    set(m, new DefPluginParam("mtl_two", &two));
    set(m, new DefFloatParam("start_angle", start));
    set(m, new DefFloatParam("stop_angle", stop));
    set(m, new DefIntParam("blend_function", kind));
    set(m, new DefIntParam("flip_view_dir", 1));
    lumo(m)->renderBegin(&r);
    lumo(m)->frameBegin(&r);
    return m;
  }
  static BSDFInterface *bsdfOf(Plugin *p) { return static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF)); }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  LumoTest::FakeRenderer r{1};
  Plugin *diffuse = nullptr;
  LedgerMaterial one, two;
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
};

TEST_F(AngleBlendTest, EachAngleHandsOutOneMaterialOrTheBlendWeightedByTheCurve) {
  // Weights: layer 0 (mtl_one) 1 - m, layer 1 (mtl_two) m. The curve's value
  // is passed on unclamped as mtl_one's layer transparency; the core's stack
  // confines a layer transparency to [0, 1]. Seen along the normal the angle is exactly 0,
  // which pins the boundaries: an angle equal to the start or the stop angle
  // takes that material alone. A stop angle at or below the start angle never
  // blends.
  struct Case {
    float start, stop, viewDeg;
    int kind;
    int from; // 1, 2, or 0 for the blend
    float m;
  };
  for (const Case &c : std::vector<Case>{{25, 75, 10, 0, 1, 0},
                                         {0, 75, 0, 0, 1, 0},
                                         {-10, 0, 0, 0, 2, 0},
                                         {25, 75, 85, 0, 2, 0},
                                         {25, 75, 50, 0, 0, 0.5f},
                                         {75, 25, 50, 0, 1, 0},
                                         {25, 75, 50, 6, 0, 0.4f},
                                         {25, 75, 30, 5, 0, -3.096f},
                                         {25, 75, 50, 9, 0, 0.5f},
                                         {40, 40, 40, 0, 1, 0},
                                         {40, 40, 40.5f, 0, 2, 0}}) {
    Plugin *m = blend(c.start, c.stop, c.kind);
    ThreadContext t(0);
    setPlaneHit(t.rc, c.viewDeg);
    SCOPED_TRACE(::testing::Message() << c.start << ".." << c.stop << " at " << c.viewDeg << " kind " << c.kind);
    const Color filter(0.25f, 0.5f, 1.0f);
    t.rc.filter = filter;
    BSDFSampler *s = bsdfOf(m)->newBSDF(t.rc, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(t.rc.filter, filter);
    const size_t a = one.out.size(), b = two.out.size();
    if (c.from == 1) {
      EXPECT_EQ(a, 1u);
      EXPECT_EQ(b, 0u);
      if (a == 1) {
        EXPECT_EQ(s, one.out[0]) << "handed out unwrapped";
      }
    } else if (c.from == 2) {
      EXPECT_EQ(a, 0u);
      EXPECT_EQ(b, 1u);
      if (b == 1) {
        EXPECT_EQ(s, two.out[0]) << "handed out unwrapped";
      }
    } else {
      ASSERT_EQ(a, 1u);
      ASSERT_EQ(b, 1u);
      auto *layered = static_cast<LayeredBSDF *>(s);
      EXPECT_EQ(layered->getBSDF(0), one.out[0]);
      EXPECT_EQ(layered->getBSDF(1), two.out[0]);
      const float m = std::min(1.0f, std::max(0.0f, c.m));
      EXPECT_NEAR(layered->getLayerWeight(0).g, 1.0f - m, 1e-4f);
      EXPECT_NEAR(layered->getLayerWeight(1).g, m, 1e-4f);
    }
    bsdfOf(m)->deleteBSDF(t.rc, s);
    EXPECT_TRUE(one.out.empty() && two.out.empty()) << c.viewDeg;
    lumo(m)->frameEnd(&r);
  }
}

TEST_F(AngleBlendTest, UnderRoundedEdgesThatRestoreTheNormalEverySamplerGoesBackWhereItCameFrom) {
  Plugin *m = blend(25, 75, 0);
  Plugin *edges = manager->newPlugin("MtlRoundEdges", &host, 0);
  DefFloatParam radius("radius", 0.1f);
  set(edges, new DefPluginParam("base_mtl", m));
  set(edges, new DefPluginParam("radius", &radius));
  lumo(edges)->renderBegin(&r);
  lumo(edges)->frameBegin(&r);
  // Seen at 10 degrees the plain normal gives mtl_one alone; the rounded
  // normal leans away from the viewer into the blend range.
  const float lean = 80.0f * 3.1415927f / 180.0f;
  EdgeShadeData data(Vector(-std::sin(lean), 0.0f, std::cos(lean)));
  ThreadContext t(0);
  setPlaneHit(t.rc, -10.0f);
  t.rc.hitSurfaceData = &data;
  BSDFSampler *s = bsdfOf(edges)->newBSDF(t.rc, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(one.out.size(), 1u);
  EXPECT_EQ(two.out.size(), 1u) << "the rounded normal should reach the blend";
  bsdfOf(edges)->deleteBSDF(t.rc, s);
  // TearDown checks that nothing is outstanding and nothing foreign came back.
  lumo(edges)->frameEnd(&r);
  lumo(m)->frameEnd(&r);
}

// A bump whose height rises by tan 40 degrees along x leans the normal seen
// at 10 degrees into the blend range while the bumped material asks for its
// sampler, and restores it before the sampler is given back.
TEST_F(AngleBlendTest, UnderABumpThatMovesTheAngleIntoTheBlendEverySamplerGoesBackWhereItCameFrom) {
  ASSERT_NE(manager->loadLibrary(LumoTest::inBuild(MTL_BUMP_LIBRARY).c_str(), &host, nullptr), nullptr);
  Plugin *m = blend(25, 75, 0);
  Plugin *bump = manager->newPlugin("MtlBump", &host, 0);
  ASSERT_NE(bump, nullptr);
  meshrender::DispLinearFloatTex height(0.0f, Vector(std::tan(40.0f * 3.1415927f / 180.0f), 0.0f, 0.0f), -100.0f, 100.0f);
  set(bump, new DefPluginParam("base_mtl", m));
  set(bump, new DefPluginParam("bump_tex_float", &height));
  lumo(bump)->renderBegin(&r);
  lumo(bump)->frameBegin(&r);
  ThreadContext t(0);
  setPlaneHit(t.rc, -10.0f);
  BSDFSampler *s = bsdfOf(bump)->newBSDF(t.rc, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(one.out.size(), 1u);
  EXPECT_EQ(two.out.size(), 1u) << "the bumped normal should reach the blend";
  EXPECT_EQ(t.rc.normal, Vector(0.0f, 0.0f, 1.0f));
  bsdfOf(bump)->deleteBSDF(t.rc, s);
  // TearDown checks that nothing is outstanding and nothing foreign came back.
  lumo(bump)->frameEnd(&r);
  lumo(m)->frameEnd(&r);
}

TEST_F(AngleBlendTest, TheQueryAnswersTheRenderStampAndInterfacesFallBackToTheSubMaterials) {
  r.sd.renderStamp = 4321;
  Plugin *m = blend(25, 75, 0);
  auto *mtl = static_cast<MaterialInterface *>(m->newInterface(EXT_MATERIAL));
  for (int i : {0, 7, -3}) EXPECT_EQ(mtl->queryInt(i), 4321);
  EXPECT_EQ(m->newInterface(LedgerMaterial::kLedgerExtra), nullptr);
  two.answersExtra = true;
  EXPECT_EQ(m->newInterface(LedgerMaterial::kLedgerExtra), static_cast<MaterialInterface *>(&two));
  one.answersExtra = true;
  EXPECT_EQ(m->newInterface(LedgerMaterial::kLedgerExtra), static_cast<MaterialInterface *>(&one));
  lumo(m)->frameEnd(&r);
}

TEST_F(AngleBlendTest, WithoutBothMaterialsNothingIsHandedOut) {
  Plugin *m = manager->newPlugin("MtlAngleBlend", &host, 0);
  set(m, new DefPluginParam("mtl_one", &one));
  lumo(m)->renderBegin(&r);
  lumo(m)->frameBegin(&r);
  ThreadContext t(0);
  setPlaneHit(t.rc, 10.0f);
  EXPECT_EQ(bsdfOf(m)->newBSDF(t.rc, 0), nullptr);
  t.rc.resultColor() = Color(0.5f);
  static_cast<MaterialInterface *>(m->newInterface(EXT_MATERIAL))->shade(t.rc);
  EXPECT_EQ(t.rc.resultColor(), Color(0.5f));
  lumo(m)->frameEnd(&r);
}

// A glowing sphere of radius 1 seen by an orthographic camera along -z, the
// view flipped so that the angle at a pixel at distance rho from the axis is
// asin(rho): a linear blend from 25 to 75 degrees of two glows is their mix
// by (asin(rho) - 25) / 50, between each glow alone.
TEST(AngleBlendRender, AnOrthographicSphereMixesTheMaterialsByTheAngleAtEachPixel) {
  constexpr int kSide = 64;
  constexpr float kPixel = 2.2f / kSide;
  materialscene::GlowMaterial first(Color(1.0f, 0.5f, 0.0f)), second(Color(0.0f, 0.25f, 2.0f));
  auto image = [&](int which) {
    materialscene::AnalyticScene sc(kSide, kSide, {MTL_ANGLE_BLEND_LIBRARY});
    materialscene::OrthographicCamera camera(kSide, kSide, kPixel);
    sc.s.sdata.camera = &camera;
    PluginBase *material = which == 1 ? static_cast<PluginBase *>(&first) : &second;
    if (which == 0) {
      Plugin *m = sc.make("MtlAngleBlend");
      sc.set(m, new DefPluginParam("mtl_one", &first));
      sc.set(m, new DefPluginParam("mtl_two", &second));
      sc.set(m, new DefFloatParam("start_angle", 25.0f));
      sc.set(m, new DefFloatParam("stop_angle", 75.0f));
      sc.set(m, new DefIntParam("flip_view_dir", 1));
      material = m;
    }
    sc.sphere(Vector(0.0f, 0.0f, -5.0f), 1.0, sc.surface(material));
    std::vector<Color> img = sc.render();
    sc.s.sdata.camera = nullptr;
    return img;
  };
  const std::vector<Color> blended = image(0), c1 = image(1), c2 = image(2);
  ASSERT_EQ(blended.size(), size_t(kSide * kSide));
  ASSERT_EQ(c1.size(), blended.size());
  ASSERT_EQ(c2.size(), blended.size());
  int inBlend = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double rho = kPixel * std::hypot(x + 0.5 - 0.5 * kSide, y + 0.5 - 0.5 * kSide);
      if (rho > 0.98) continue;
      const double deg = std::asin(rho) * 180.0 / testPi;
      const double m = std::min(1.0, std::max(0.0, (deg - 25.0) / 50.0));
      inBlend += m > 0.0 && m < 1.0;
      const size_t i = size_t(y * kSide + x);
      const Color want = c1[i] * float(1.0 - m) + c2[i] * float(m);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(blended[i][k], want[k], 1e-3) << x << "," << y << " channel " << k << " at " << deg;
    }
  EXPECT_GT(inBlend, 1000);
  // Each glow alone is its colour.
  const size_t centre = size_t((kSide / 2) * kSide + kSide / 2);
  EXPECT_EQ(c1[centre], first.glow);
  EXPECT_EQ(c2[centre], second.glow);
}

} // namespace
