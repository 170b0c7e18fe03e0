// MtlWrapper as the plug-in manager loads it: the matte channel record, the
// alpha and GI rules of a wrapped surface shaded directly, the matte rules
// on a lit ground with a shadow, and the surface properties the core reads
// under brute-force GI.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lumo/render_channel.h"
#include "lumo/sdk.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "lumo/shading/shadeable.h"
#include "lumo/shading/surface_properties.h"
#include "plugins/brdf/base/glass_bsdf.h"
#include "plugins/brdf/base/matte_fragment.h"
#include "plugins/brdf/base/refraction_brdf.h"
#include "plugins/brdf/base/reflective_model.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// Setting a kept channel adds to it: two writes of b = 1.0 to aliasReflection leave 2.0, and
// accumulate with a factor of 0.5 carries 2.0 x 0.5 = 1.0 into g. The write to aliasDiffuse is
// dropped, so its value pointer is null, and channelData answers null even for the reflection that
// the record does keep.
TEST(MatteFragment, KeepsOnlyReflectionAndRefractionAndTenRecords) {
  MatteFragment f;
  const Color a(0.25f, 0.5f, 1.0f);
  f.setValue(aliasReflection, &a);
  f.setValue(aliasReflection, &a);
  f.writeColor(aliasRefraction, a);
  f.setValue(aliasDiffuse, &a);
  EXPECT_EQ(f.reflection.b, 2.0f);
  EXPECT_EQ(f.refraction.g, 0.5f);
  EXPECT_EQ(f.valuePointer(aliasDiffuse), nullptr);
  EXPECT_EQ(f.channelData(aliasReflection), nullptr);
  MatteFragment g;
  g.accumulate(&f, Color(0.5f), 0);
  EXPECT_EQ(g.reflection.b, 1.0f);
  f.reset(1);
  EXPECT_EQ(f.reflection.b, 0.0f);
  // Nested records beyond the tenth get none and store nothing.
  MatteFragmentManager m;
  std::vector<Fragment *> got;
  for (int i = 0; i < 11; ++i) got.push_back(m.newFragment());
  for (int i = 0; i < 10; ++i) EXPECT_NE(got[size_t(i)], nullptr) << i;
  EXPECT_EQ(got[10], nullptr);
  // Freeing the tenth record makes room for one more, and the manager must hand back that same
  // record, not a null or another address.
  m.deleteFragment(got[9]);
  EXPECT_EQ(m.newFragment(), got[9]);
}

// A base material over a Lambert sampler: its BSDF part hands out the
// sampler; its material part is only asked for queryInt.
class LambertMaterial : public PluginBase, public MaterialInterface {
public:
  // The material owns its sampler shader, but a wrapper receives the material itself as a raw
  // pointer, so it has to stay alive for as long as the wrapper shades with it.
  explicit LambertMaterial(std::unique_ptr<shading_test::SamplerShader> s) : shader(std::move(s)) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MATERIAL) return static_cast<MaterialInterface *>(this);
    if (id == EXT_BSDF) return shader->newInterface(EXT_BSDF);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  void shade(LumoContext &rc) override { shadeWithBSDF(rc, *static_cast<BSDFInterface *>(shader.get()), 0); }
  // Answers 42 for index 3 and 0 otherwise, so a test that asks the wrapper for index 3 can tell
  // that the answer came from the base.
  int queryInt(int i) override { return i == 3 ? 42 : 0; }
  std::unique_ptr<shading_test::SamplerShader> shader;
};

// A surface shaded by a material plug-in.
class MaterialSurface : public Shadeable {
public:
  // Borrows the material interface, so the plug-in behind it must outlive the surface.
  explicit MaterialSurface(MaterialInterface *m) : material(m) {}
  void shade(LumoContext &rc) override { material->shade(rc); }
  MaterialInterface *material;
};

// The wrapper on its own manager, parameter values kept alive.
struct WrapperRig {
  // The manager is optional because MatteScene and GIScene declare their rig before the render
  // set-up that owns the manager; they call attach() in their constructor body once it exists.
  explicit WrapperRig(PluginManager *m = nullptr) {
    if (m) attach(m);
  }
  void attach(PluginManager *m) {
    manager = m;
    EXPECT_NE(manager->loadLibrary(LumoTest::inBuild(MTL_WRAPPER_LIBRARY).c_str(), nullptr, nullptr), nullptr);
  }
  // Returns null after a recorded failure instead of stopping the test, so callers check the
  // result before they use it. A null base leaves base_material unset.
  Plugin *wrap(PluginBase *base) {
    Plugin *p = manager->newPlugin("MtlWrapper", nullptr, 0);
    EXPECT_NE(p, nullptr);
    if (p && base) set(p, new DefPluginParam("base_material", base));
    return p;
  }
  // Takes ownership of v before the plug-in sees it and frees it with the rig, so a pointer kept
  // by the plug-in stays good until then. The parameters of wrappers made earlier on the same rig
  // stay alive too.
  void set(Plugin *p, LumoPluginParameter *v) {
    values.emplace_back(v);
    static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN))->setParameter(v);
  }
  void setFloat(Plugin *p, const char *n, float v) { set(p, new DefRealParam(n, v)); }
  void setInt(Plugin *p, const char *n, int v) { set(p, new DefIntParam(n, v)); }
  // The static casts are right just because the interface id asked for matches the type cast to;
  // change the two together.
  static MaterialInterface *material(Plugin *p) { return static_cast<MaterialInterface *>(p->newInterface(EXT_MATERIAL)); }
  static LumoPluginInterface *lumo(Plugin *p) { return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)); }
  PluginManager *manager = nullptr;
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
};

// Shades the wrapper directly on a hand-made context, with no scene or image. A test wraps a base,
// sets the parameters, calls begin() and then shade(), and reads the results from t.rc.
class MtlWrapperShadeTest : public ::testing::Test {
protected:
  // Plug-ins go first, then the libraries that hold their code, then the manager. The rig's
  // parameter values are freed later still, with the fixture's members, so they outlive the
  // plug-ins that were given them.
  void TearDown() override {
    manager->deleteAll();
    manager->unloadAll(nullptr);
    deleteDefaultPluginManager(manager);
  }
  // Runs the wrapper's start-of-render and start-of-frame calls, then ties the shared context to
  // the same sequence data and puts a plane hit in it. It comes after the parameters are set and
  // before the first shade().
  Plugin *begin(Plugin *p) {
    WrapperRig::lumo(p)->renderBegin(&renderer);
    WrapperRig::lumo(p)->frameBegin(&renderer);
    t.rc.sequenceData = &renderer.sd;
    brdftest::setPlaneHit(t.rc, 0.0f);
    return p;
  }
  // Must stay declared above rig: members are initialised in declaration order, and the rig's
  // constructor loads the wrapper library through this manager.
  PluginManager *manager = newDefaultPluginManager();
  WrapperRig rig{manager};
  LumoTest::FakeRenderer renderer{1};
  brdftest::ThreadContext t{0};
};

// With T the base's transparency and d the contribution, the rows agree with alpha = max(d, 0) and
// alpha transparency = 1 - |d| (1 - T). A positive d is tried on opaque bases alone, so the rows
// don't settle how T enters alpha there.
TEST_F(MtlWrapperShadeTest, AlphaContributionOnOpaqueAndClearBases) {
  struct Row {
    Color transparency;
    float d;
    float alpha, alphaTransparency;
  };
  // The last row mixes both inputs: d = -0.5 and T = 0.5 give an alpha of 0 and an alpha
  // transparency of 1 - 0.5 x 0.5 = 0.75.
  const Row rows[] = {{Color(0.0f), -1.0f, 0.0f, 0.0f}, {Color(1.0f), -1.0f, 0.0f, 1.0f},
                      {Color(0.0f), 0.5f, 0.5f, 0.5f},  {Color(0.0f), 1.0f, 1.0f, 0.0f},
                      {Color(0.5f), -0.5f, 0.0f, 0.75f}};
  for (const Row &r : rows) {
    LambertMaterial base(shading_test::lambertShader(Color(0.5f), Color(0.0f), r.transparency));
    Plugin *w = rig.wrap(&base);
    rig.setFloat(w, "alpha_contribution", r.d);
    begin(w);
    t.rc.alphaFlag = 1;
    t.rc.rayFlags = LumoContext::flagCamera;
    WrapperRig::material(w)->shade(t.rc);
    EXPECT_NEAR(t.rc.resultAlpha().r, r.alpha, 1e-6f) << r.d;
    EXPECT_NEAR(t.rc.resultAlphaTransparency().r, r.alphaTransparency, 1e-6f) << r.d;
    EXPECT_EQ(WrapperRig::material(w)->queryInt(3), 42);
    WrapperRig::lumo(w)->renderEnd(&renderer);
  }
}

// The base shows 0.8 to a reflection ray, and generate_gi 0.25 cuts that to 0.8 x 0.25 = 0.2 for a
// GI ray. The surface is matte in both rows, which changes nothing as long as the ray has no matte
// parent.
TEST_F(MtlWrapperShadeTest, GIRaysTakeTheGeneratedShareAndOtherMattesSeeBlack) {
  LambertMaterial base(shading_test::lambertShader(Color(0.5f), Color(0.8f)));
  Plugin *w = rig.wrap(&base);
  rig.setFloat(w, "generate_gi", 0.25f);
  rig.setInt(w, "matte_surface", 1);
  begin(w);
  struct Row {
    int flags;
    float colour;
  };
  for (const Row &r : {Row{LumoContext::flagGI, 0.2f}, Row{LumoContext::flagReflection, 0.8f}}) {
    t.rc.rayFlags = r.flags;
    t.rc.rayLevel = 1;
    WrapperRig::material(w)->shade(t.rc);
    EXPECT_NEAR(t.rc.resultColor().r, r.colour, 1e-6f) << r.flags;
  }
  // Seen from another matte surface (this one, as the parent): black, no alpha.
  LumoContext parent;
  parent.threadData = t.rc.threadData;
  parent.sequenceData = t.rc.sequenceData;
  // Creating the wrapper's sampler on the parent context is what publishes the wrapper's surface
  // properties there, as the next check confirms. The sampler is kept until the child has been
  // shaded and is then deleted on the same context.
  BSDFSampler *ps = static_cast<BSDFInterface *>(w->newInterface(EXT_BSDF))->newBSDF(parent, 0);
  ASSERT_NE(parent.surfaceProperties, nullptr);
  t.rc.parent = &parent;
  // The same kind of ray returned 0.8 in the loop above, so the black result here comes from the
  // parent's matte properties.
  t.rc.rayFlags = LumoContext::flagReflection;
  WrapperRig::material(w)->shade(t.rc);
  EXPECT_EQ(t.rc.resultColor().r, 0.0f);
  EXPECT_EQ(t.rc.resultAlpha().r, 0.0f);
  static_cast<BSDFInterface *>(w->newInterface(EXT_BSDF))->deleteBSDF(parent, ps);
  // The parent is a local of this test while t belongs to the fixture, so the link is cut before
  // the parent goes out of scope.
  t.rc.parent = nullptr;
  WrapperRig::lumo(w)->renderEnd(&renderer);
}

// Light from a point, with a shadow ray to it; colours carry pi.
class ShadowingPointLight : public LightInterface {
public:
  // The light, the ball at (1, 0, -2) and the ground point (0, 0, -3) lie on one line, so the
  // ball's shadow falls on the middle of the image. Moving one of them moves the shadow away from
  // pixel (7, 7).
  Vector position{2.0f, 0.0f, -1.0f};
  PluginBase *getPlugin() override { return nullptr; }
  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *) override {
    LumoContext *child = rc.newSampleContext(2, Color(1.0f), LumoContext::flagShadow, &rc.normal);
    // With no child context there is no shadow ray, and the light then adds nothing.
    if (!child) return Color(0.0f);
    const Vector d = position - rc.hitPoint;
    // d keeps its full length here so that the segment ends at the light; it is normalised just
    // for the BRDF call below.
    child->traceSegment(rc.hitPoint, d, rc.rayTime);
    // The opacity is copied out before the child context is released. The light that remains is 1
    // - opacity per channel, held at 0 or above, and it doesn't fall off with distance.
    const Color o = child->opacity;
    child->release();
    Color lc(std::max(0.0f, 1.0f - o.r), std::max(0.0f, 1.0f - o.g), std::max(0.0f, 1.0f - o.b)), uc(1.0f);
    return brdf.eval(rc, normalize(d), lc, uc, 1e18f, brdfEvalDiffuse);
  }
};

constexpr int kMatteImage = 16;

// Members are destroyed in reverse order, so the render set-up s goes before the descriptor, rig,
// light, base and surfaces that its plug-ins point to. Keep s below them.
struct MatteScene {
  shading_test::SceneDesc desc;
  WrapperRig rig;
  ShadowingPointLight light;
  std::unique_ptr<LambertMaterial> base;
  std::unique_ptr<MaterialSurface> surface;
  std::unique_ptr<shading_test::SamplerShader> occluderShader = shading_test::lambertShader(Color(0.5f));
  render_fixtures::RenderSetup s{kMatteImage, kMatteImage, 8, 2};
  Plugin *wrapper = nullptr;

  MatteScene() {
    s.manager->registerPluginDesc(&desc, nullptr);
    // Leaves the point light as the light of the scene, so that the ball's shadow can be fully
    // black.
    s.sdata.params.options.light_doDefaultLights = 0;
    // 45 degrees in radians: on the ground at depth 3 the image reaches 3 tan(22.5 deg) = 1.24 to
    // each side of the centre.
    s.fdata.fov = 0.7853982f;
    s.fdata.background = Color(0.25f, 0.5f, 0.75f);
    rig.attach(s.manager);
    base = std::make_unique<LambertMaterial>(shading_test::lambertShader(Color(0.8f)));
    wrapper = rig.wrap(base.get());
    // A missing wrapper leaves the scene half built, so tests must check wrapper before they call
    // render().
    if (!wrapper) return;
    surface = std::make_unique<MaterialSurface>(WrapperRig::material(wrapper));
    static_cast<shading_test::ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))->light = &light;
    auto ground = std::make_unique<shading_test::RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1, 0, 0),
                                                          Vector(0, 1, 0), 20.0f, 20.0f);
    ground->shader = surface.get();
    // The ground is twice as far from the light as the ball along the shadow's axis, so the shadow
    // is about twice the ball's size: wide enough for pixel (7, 7), well short of the corner.
    auto ball = std::make_unique<shading_test::SpherePrim>(Vector(1.0f, 0.0f, -2.0f), 0.3);
    ball->shader = occluderShader.get();
    auto *scene = static_cast<shading_test::ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0));
    scene->prims.push_back(std::move(ground));
    scene->prims.push_back(std::move(ball));
  }
  // The frame reports five results, and a 1 in each place is success.
  void render() { EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1})); }
  Color pixel(int alias, int x, int y) {
    // Starts at -1, a value that no expected colour has, so a failed read can't pass for black.
    Color c(-1.0f);
    EXPECT_TRUE(s.vfb->getPixel(alias, x, y, c));
    return c;
  }
};

void expectColor(const Color &got, const Color &want, float tol, const char *what) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
}

TEST(MtlWrapperMatte, TheBackgroundShowsWhereLitAndVanishesInFullShadow) {
  struct Row {
    int shadows;
    float brightness;
    bool litIsB, shadowIsB;
  };
  // Shadow brightness 1 removes the background (0.25, 0.5, 0.75) entirely in full shadow,
  // brightness 0 leaves it whole, and with shadows off the brightness has no effect. The lit
  // corner shows the background in all three rows.
  for (const Row &r : {Row{1, 1.0f, true, false}, Row{1, 0.0f, true, true}, Row{0, 1.0f, true, true}}) {
    MatteScene sc;
    ASSERT_NE(sc.wrapper, nullptr);
    sc.rig.setInt(sc.wrapper, "matte_surface", 1);
    sc.rig.setInt(sc.wrapper, "shadows", r.shadows);
    sc.rig.setFloat(sc.wrapper, "shadow_brightness", r.brightness);
    sc.rig.setFloat(sc.wrapper, "gi_amount", 0.0f);
    sc.render();
    const Color B = sc.s.fdata.background;
    // A corner far from the shadow and the middle of the shadow of the ball.
    const Color litBg = sc.pixel(aliasBackground, 0, 0), shadowBg = sc.pixel(aliasBackground, 7, 7);
    expectColor(litBg, r.litIsB ? B : Color(0.0f), 1e-6f, "lit background");
    expectColor(shadowBg, r.shadowIsB ? B : Color(0.0f), 1e-6f, "shadowed background");
    // With a black tint and a Lambert base without rays the image is that
    // background.
    expectColor(sc.pixel(aliasRGBColor, 0, 0), r.litIsB ? B : Color(0.0f), 1e-6f, "lit colour");
    expectColor(sc.pixel(aliasRGBColor, 7, 7), r.shadowIsB ? B : Color(0.0f), 1e-6f, "shadowed colour");
  }
}

TEST(MtlWrapperMatte, WithoutMatteTheBaseShadesItself) {
  MatteScene sc;
  ASSERT_NE(sc.wrapper, nullptr);
  sc.render();
  // The lit corner: white Lambert light at the corner's angle, times 0.8.
  const Color lit = sc.pixel(aliasRGBColor, 0, 0);
  EXPECT_GT(lit.r, 0.0f);
  // The background has twice as much green as red, so equal channels show that none of it reaches
  // an ordinary wrapped surface.
  EXPECT_NEAR(lit.g / lit.r, 1.0f, 1e-5f);
  expectColor(sc.pixel(aliasRGBColor, 7, 7), Color(0.0f), 1e-6f, "shadowed colour");
}

// Brute-force GI in a uniform white environment.
struct GIScene {
  shading_test::SceneDesc desc;
  WrapperRig rig;
  // These vectors hold pointers rather than objects, so the addresses given to wrappers and
  // primitives stay good when a vector grows. They are declared above s to outlive it.
  std::vector<std::unique_ptr<LambertMaterial>> bases;
  std::vector<std::unique_ptr<MaterialSurface>> surfaces;
  std::vector<std::unique_ptr<shading_test::SamplerShader>> shaders;
  render_fixtures::RenderSetup s{kMatteImage, kMatteImage, 8, 2};

  GIScene() {
    s.manager->registerPluginDesc(&desc, nullptr);
    s.sdata.params.options.light_doDefaultLights = 0;
    s.sdata.params.dmc_sampler.adaptive_threshold = 0.0f;
    s.fdata.fov = 0.7853982f;
    s.fdata.background = Color(1.0f);
    s.sdata.params.gi.on = 1;
    s.sdata.params.gi.primary_engine = 2;
    s.sdata.params.gi.secondary_engine = 2;
    s.sdata.params.gi.dmcgi_subdivs = 8;
    s.sdata.params.gi.dmcgi_depth = 3;
    rig.attach(s.manager);
  }
  // A wrapped Lambert surface of albedo rho.
  Plugin *wrapped(Color rho) {
    bases.push_back(std::make_unique<LambertMaterial>(shading_test::lambertShader(rho)));
    Plugin *w = rig.wrap(bases.back().get());
    // Surfaces are added in the order of the calls, so right after a successful call
    // surfaces.back() belongs to the wrapper just returned.
    if (w) surfaces.push_back(std::make_unique<MaterialSurface>(WrapperRig::material(w)));
    return w;
  }
  // Takes over the primitive but borrows the shader, which must live in one of the scene's
  // vectors. A new scene plug-in is made per call.
  void add(std::unique_ptr<shading_test::ShadedPrimitive> prim, Shadeable *shader) {
    prim->shader = shader;
    static_cast<shading_test::ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))
        ->prims.push_back(std::move(prim));
  }
  Color pixel(int x, int y) {
    Color c(-1.0f);
    EXPECT_TRUE(s.vfb->getPixel(aliasRGBColor, x, y, c));
    return c;
  }
};

TEST(MtlWrapperGI, ReceivedGIScalesAWhiteFurnace) {
  GIScene sc;
  Plugin *w = sc.wrapped(Color(0.8f));
  ASSERT_NE(w, nullptr);
  sc.rig.setFloat(w, "receive_gi", 0.5f);
  const Vector c(0.0f, 0.0f, -3.0f);
  sc.add(std::make_unique<shading_test::SpherePrim>(c, 1.0), sc.surfaces.back().get());
  ASSERT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  int seen = 0;
  for (int y = 0; y < kMatteImage; ++y)
    for (int x = 0; x < kMatteImage; ++x) {
      // Pixels near the silhouette could mix in the white background, so they are left out. The
      // count after the loop makes sure that enough pixels were really compared.
      if (!shading_test::pixelSeesSphere(x, y, kMatteImage, kMatteImage, c, 1.0, 0.2)) continue;
      ++seen;
      EXPECT_NEAR(sc.pixel(x, y).r, 0.4f, 0.004f) << x << "," << y;
    }
  EXPECT_GT(seen, 20);
}

// The floor's colour beside a wall that GI rays see as generate_gi x its
// albedo.
std::vector<Color> floorBesideWall(float wallAlbedo, float generateGI) {
  GIScene sc;
  Plugin *w = sc.wrapped(Color(wallAlbedo));
  // A function that returns a value can't use ASSERT_NE, so it records the failure and returns an
  // empty row, which the caller's size check then catches.
  EXPECT_NE(w, nullptr);
  if (!w) return {};
  sc.rig.setFloat(w, "generate_gi", generateGI);
  sc.shaders.push_back(shading_test::lambertShader(Color(1.0f)));
  sc.add(std::make_unique<shading_test::RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1, 0, 0), Vector(0, 1, 0), 20.0f,
                                                  20.0f),
         sc.shaders.back().get());
  sc.add(std::make_unique<shading_test::RectPrim>(Vector(0.8f, 0.0f, -2.0f), Vector(0, 0, 1), Vector(0, 1, 0), 1.0f,
                                                  3.0f),
         sc.surfaces.back().get());
  EXPECT_EQ(sc.s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  std::vector<Color> row;
  // Pixels 0 to 7 are the left half of the row, where the camera sees floor; the wall stands at x
  // = 0.8 on the right, so pixel 7 is the one nearest to it.
  for (int x = 0; x < 8; ++x) row.push_back(sc.pixel(x, 8));
  return row;
}

// A wall with generate_gi 0 still blocks the white environment, so it is compared with a black
// wall and not with an empty scene.
TEST(MtlWrapperGI, AWallThatGeneratesNoGILightsTheFloorAsABlackOne) {
  const std::vector<Color> none = floorBesideWall(0.8f, 0.0f), black = floorBesideWall(0.0f, 1.0f),
                           lit = floorBesideWall(0.8f, 1.0f);
  ASSERT_EQ(none.size(), 8u);
  for (size_t i = 0; i < none.size(); ++i) EXPECT_NEAR(none[i].r, black[i].r, 1e-4f) << i;
  // The wall does light the floor when it generates GI.
  EXPECT_GT(lit[7].r, none[7].r + 0.01f);
}

// A surface-properties block of a test's own.
class TestSurfaceProperties : public PluginBase, public DefaultLumoSurfaceProperties {
public:
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_DEFAULT_LUMO_SURFACE_PROPERTIES) return static_cast<DefaultLumoSurfaceProperties *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
};

// A GI ray's caustics take the generate share of the surface it hits times the receive share of
// the parent it left: 0.5 x 0.5 = 0.25. A reflection ray, or blocks marked as not valid, leave the
// filter at 1.
TEST(SurfaceProperties, CausticsOfGIRaysTakeTheGeneratedAndReceivedShares) {
  LumoTest::FakeRenderer r(1);
  r.sd.params.gi.reflect_caustics = 1;
  r.sd.params.gi.refract_caustics = 1;
  struct Row {
    float generate, receive;
    int flags, valid;
    float filter;
  };
  const Row rows[] = {{0.5f, 0.5f, LumoContext::flagGI, 1, 0.25f},
                      {0.0f, 1.0f, LumoContext::flagGI, 1, 0.0f},
                      {0.5f, 0.5f, LumoContext::flagReflection, 1, 1.0f},
                      {0.5f, 0.5f, LumoContext::flagGI, 0, 1.0f}};
  for (const Row &row : rows) {
    TestSurfaceProperties own, from;
    own.values.generate_caustics = row.generate;
    from.values.receive_caustics = row.receive;
    own.values.propertiesValid = from.values.propertiesValid = row.valid;
    LumoContext parent, rc;
    parent.surfaceProperties = static_cast<PluginBase *>(&from);
    rc.surfaceProperties = static_cast<PluginBase *>(&own);
    rc.parent = &parent;
    rc.sequenceData = &r.sd;
    rc.rayFlags = row.flags;
    Color filter, kept;
    const bool active = reflectiveSetup(rc, Color(1.0f), Color(0.0f), 0.0f, 0, 1, filter, kept);
    EXPECT_EQ(active, row.filter > 0.0f) << row.generate;
    EXPECT_FLOAT_EQ(filter.r, row.filter) << row.generate;
    // The glass and refraction models refract caustics by the same share.
    GlassBRDF glass;
    GlassInputs in;
    // With no cutoff, a child ray is refused just when the filter is exactly 0, which is what the
    // wantsChild check relies on.
    in.cutoff = 0.0f;
    glass.setup(rc, in);
    EXPECT_FLOAT_EQ(glass.refractionFilter.r, row.filter) << "glass " << row.generate;
    EXPECT_EQ(glass.wantsChild(rc), row.filter > 0.0f) << "glass " << row.generate;
    RefractionBRDF refraction;
    RefractionInputs rin;
    rin.cutoff = 0.0f;
    refraction.setup(rc, rin);
    EXPECT_FLOAT_EQ(refraction.refractionFilter.r, row.filter) << "refraction " << row.generate;
  }
}

} // namespace
