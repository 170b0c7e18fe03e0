// BRDFLayered as the plug-in manager loads it: the stack it fills at a
// shading point (layer weights, overall transparency, when it answers null)
// and a two-layer stack rendered under a directional light against the
// weighted sum of its layers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lumo/sdk.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/layered_bsdf.h"
#include "lumo/shading/shadeable.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// The Layered plug-in and its diffuse layers on one manager; parameter
// values outlive the plug-ins.
struct LayeredRig {
  // The manager may be null because the render test has to declare the rig before the setup that
  // owns its manager; attach() is then called once that setup exists.
  explicit LayeredRig(PluginManager *m = nullptr) {
    if (m) attach(m);
  }
  // Has to run before make(), which creates plug-ins by type name from the libraries loaded here.
  // A failed load is reported without ending the test.
  void attach(PluginManager *m) {
    manager = m;
    EXPECT_NE(manager->loadLibrary(LumoTest::inBuild(BRDF_DIFFUSE_LIBRARY).c_str(), nullptr, nullptr), nullptr);
    EXPECT_NE(manager->loadLibrary(LumoTest::inBuild(BRDF_LAYERED_LIBRARY).c_str(), nullptr, nullptr), nullptr);
  }
  Plugin *make(const char *type) {
    Plugin *p = manager->newPlugin(type, nullptr, 0);
    EXPECT_NE(p, nullptr) << type;
    return p;
  }
  // Takes ownership and hands the same pointer back with its own type, so a new parameter can be
  // stored and passed on in one expression. Values are freed only with the rig.
  template <class P> P *keep(P *value) {
    values.emplace_back(value);
    return value;
  }
  // The rig, not the plug-in, owns the value. Pass a freshly allocated parameter here, not one
  // already given to keep(), or two owners would free it.
  void set(Plugin *p, LumoPluginParameter *value) {
    static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN))->setParameter(keep(value));
  }
  Plugin *diffuse(Color c) {
    Plugin *p = make("BRDFDiffuse");
    set(p, new DefColorParam("color", c));
    return p;
  }
  // brdfs and weights lists of the given plug-ins (null entries allowed).
  void list(Plugin *layered, const char *name, const std::vector<PluginBase *> &entries) {
    // Held by a raw pointer until set() gives it to the rig. Entries that are parameters
    // themselves, such as weights, need their own keep().
    auto *l = new DefPluginListParam(name);
    for (PluginBase *e : entries) l->addPlugin(e);
    set(layered, l);
  }
  PluginManager *manager = nullptr;
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
};

class BRDFLayeredTest : public ::testing::Test {
protected:
  void TearDown() override {
    // Plug-ins are deleted before the libraries holding their code are unloaded, and the manager
    // goes last. The rig is a member, destroyed after TearDown, so the parameter values are still
    // there while the plug-ins go.
    manager->deleteAll();
    manager->unloadAll(nullptr);
    deleteDefaultPluginManager(manager);
  }
  static LumoPluginInterface *lumo(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  static BSDFInterface *bsdf(Plugin *p) { return static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF)); }
  // Begins the layers listed in rigPlugins before the plug-in under test, each with renderBegin
  // ahead of frameBegin. With rigPlugins empty, only p is begun.
  void begin(Plugin *p) {
    for (Plugin *q : rigPlugins) {
      lumo(q)->renderBegin(&renderer);
      lumo(q)->frameBegin(&renderer);
    }
    lumo(p)->renderBegin(&renderer);
    lumo(p)->frameBegin(&renderer);
  }
  // Declared before rig, whose initializer loads libraries through it; members are initialized in
  // declaration order.
  PluginManager *manager = newDefaultPluginManager();
  LayeredRig rig{manager};
  std::vector<Plugin *> rigPlugins;
  LumoTest::FakeRenderer renderer{1};
  brdftest::ThreadContext t{0};
};

TEST_F(BRDFLayeredTest, LayersPastTheWeightsAreOpaqueAndNonBSDFEntriesClear) {
  Plugin *a = rig.diffuse(Color(1, 0, 0)), *b = rig.diffuse(Color(0, 1, 0)), *c = rig.diffuse(Color(0, 0, 1));
  rigPlugins = {a, b, c};
  Plugin *layered = rig.make("BRDFLayered");
  auto *weight = rig.keep(new DefColorParam("w", Color(0.3f)));
  auto *notABSDF = rig.keep(new DefColorParam("x", Color(1.0f)));
  // The second entry is a colour parameter without a BSDF. It must keep its slot as a null layer,
  // so that b and c stay at indices 2 and 3. The single weight belongs to index 0.
  rig.list(layered, "brdfs", {a, notABSDF, b, c});
  rig.list(layered, "weights", {weight});
  t.rc.sequenceData = &renderer.sd;
  brdftest::setPlaneHit(t.rc, 0.0f);
  begin(layered);
  BSDFSampler *s = bsdf(layered)->newBSDF(t.rc, 0);
  ASSERT_NE(s, nullptr);
  auto *stack = static_cast<LayeredBSDF *>(s);
  ASSERT_EQ(stack->getNumBSDFs(), 4);
  EXPECT_NE(stack->getBSDF(0), nullptr);
  EXPECT_EQ(stack->getBSDF(1), nullptr);
  // Layer 0 covers 0.3, the empty layer lets all through, layer 2 takes
  // the rest and leaves nothing to layer 3.
  const float expected[4] = {0.3f, 0.0f, 0.7f, 0.0f};
  // One channel is enough because the only weight is grey. Layer 2 has no weight and counts as 1,
  // so it gets (1 - 0.3) * 1 = 0.7, and layer 3 gets 0.7 * 0 = 0.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(stack->getLayerWeight(i).g, expected[i], 1e-6f) << i;
  bsdf(layered)->deleteBSDF(t.rc, s);
  lumo(layered)->frameEnd(&renderer);
  lumo(layered)->renderEnd(&renderer);
}

TEST_F(BRDFLayeredTest, OverallTransparencyAndWhenTheStackIsSkipped) {
  // T is the overall transparency expected, null whether newBSDF should answer with no stack, and
  // useTex whether the texture parameter is set at all.
  struct Row {
    Color transparency;
    AColor tex;
    float mult;
    bool useTex;
    bool null;
    Color T;
  };
  // The texture is blended in by mult: transparency * (1 - mult) + tex * mult. The third row gives
  // 0.4 * 0.5 + 0.25 * 0.5 = 0.325. In the rows without a texture, a mult of 1 must leave the
  // plain transparency as it is.
  const Row rows[] = {
      {Color(0.0f), AColor(Color(0.5f), 0.0f), 1.0f, true, false, Color(0.5f)},
      {Color(0.2f), AColor(Color(0.5f), 0.0f), 0.0f, true, false, Color(0.2f)},
      {Color(0.4f), AColor(Color(0.25f), 1.0f), 0.5f, true, false, Color(0.4f * 0.5f + 0.125f)},
      // A single clear channel still builds a stack; only white skips it.
      {Color(1, 0, 0), AColor(), 1.0f, false, false, Color(1, 0, 0)},
      {Color(1.0f), AColor(), 1.0f, false, true, Color(1.0f)},
  };
  for (const Row &r : rows) {
    // A new plug-in per row, so no parameter carries over from the row before. No brdfs list is
    // given, yet a stack is still expected unless the transparency is white.
    Plugin *layered = rig.make("BRDFLayered");
    rig.set(layered, new DefColorParam("transparency", r.transparency));
    rig.set(layered, new DefRealParam("transparency_tex_mult", r.mult));
    rig.set(layered, new DefIntParam("additive_mode", 1));
    if (r.useTex) rig.set(layered, new DefAColorParam("transparency_tex", r.tex));
    begin(layered);
    brdftest::setPlaneHit(t.rc, 0.0f);
    BSDFSampler *s = bsdf(layered)->newBSDF(t.rc, 0);
    EXPECT_EQ(s == nullptr, r.null) << r.T.r;
    // Holds for the skipped stack too: building or refusing one must leave the ray's filter at 1.
    EXPECT_EQ(t.rc.filter.r, 1.0f);
    if (s) {
      const Color T = static_cast<LayeredBSDF *>(s)->getTransparency(t.rc);
      EXPECT_NEAR(T.r, r.T.r, 1e-6f);
      EXPECT_NEAR(T.g, r.T.g, 1e-6f);
      EXPECT_NEAR(T.b, r.T.b, 1e-6f);
    }
    // Also reached with a null sampler, in the white row.
    bsdf(layered)->deleteBSDF(t.rc, s);
    lumo(layered)->frameEnd(&renderer);
    lumo(layered)->renderEnd(&renderer);
  }
}

// Light from the camera's side, unshadowed.
class FrontLight : public LightInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  // Evaluates the BRDF once, straight along +z with unit light. The huge light density keeps any
  // weighting against BRDF sampling at practically 1, so the result is the layer colour itself.
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *) override {
    Color lc(1.0f), uc(1.0f);
    return brdf.eval(rc, Vector(0.0f, 0.0f, 1.0f), lc, uc, 1e18f, brdfEvalDiffuse | brdfEvalSpecular);
  }
};

// Lets a primitive be shaded by a plug-in's BSDF. It only borrows the interface, so the plug-in
// has to live as long as anything is shaded with it.
class PluginSurface : public shading_test::BSDFShadeable {
public:
  explicit PluginSurface(BSDFInterface *b) : bsdf(b) {}
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override { return bsdf->newBSDF(rc, flags); }
  void deleteBSDF(LumoContext &rc, BSDFSampler *s) override { bsdf->deleteBSDF(rc, s); }

private:
  BSDFInterface *bsdf;
};

TEST(BRDFLayeredRender, AWeightedStackRendersTheWeightedSumOfItsLayers) {
  // What the plug-ins point at outlives the setup that deletes them.
  shading_test::SceneDesc desc;
  LayeredRig rig;
  FrontLight light;
  // Declared ahead of the setup so that it is destroyed after it, but filled only once the plug-in
  // exists.
  std::unique_ptr<PluginSurface> surface;
  render_fixtures::RenderSetup s(4, 4, 4, 1);
  // Makes the "ShadingScene" type available to the newPlugin calls below.
  s.manager->registerPluginDesc(&desc, nullptr);
  // Default lights would add to FrontLight and spoil the expected sums.
  s.sdata.params.options.light_doDefaultLights = 0;
  s.fdata.fov = 0.7853982f;
  rig.attach(s.manager);
  Plugin *red = rig.diffuse(Color(1, 0, 0)), *green = rig.diffuse(Color(0, 1, 0));
  Plugin *layered = rig.make("BRDFLayered");
  ASSERT_NE(layered, nullptr);
  rig.list(layered, "brdfs", {red, green});
  rig.list(layered, "weights", {rig.keep(new DefColorParam("w", Color(0.3f)))});
  surface = std::make_unique<PluginSurface>(static_cast<BSDFInterface *>(layered->newInterface(EXT_BSDF)));
  auto *lights = static_cast<shading_test::ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0));
  lights->light = &light;
  // The plane faces the camera along +z. At distance 3 this field of view reaches about 3 *
  // tan(22.5°) = 1.24 to each side, so the plane fills the image and the pixel read below has no
  // edge in it.
  auto plane = std::make_unique<shading_test::RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1, 0, 0), Vector(0, 1, 0),
                                                        10.0f, 10.0f);
  plane->shader = surface.get();
  static_cast<shading_test::ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))
      ->prims.push_back(std::move(plane));
  ASSERT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  // Starts at a value no render should give, so a pixel left unwritten fails the comparisons.
  Color p(-1.0f);
  ASSERT_TRUE(s.vfb->getPixel(126, 1, 2, p));
  // Red has weight 0.3; green has none, counts as opaque and takes the remaining 0.7. The
  // tolerance is one 8-bit step.
  EXPECT_NEAR(p.r, 0.3f, 1.0f / 255.0f);
  EXPECT_NEAR(p.g, 0.7f, 1.0f / 255.0f);
  EXPECT_NEAR(p.b, 0.0f, 1.0f / 255.0f);
}

} // namespace
