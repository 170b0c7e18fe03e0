// lumo_RenderView loaded by the plug-in manager: its parameters, frame
// set-up, and the camera transform table under an animated transform,
// driven through a renderer's sequence and frame data.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontend/anim/animated_params.h"
#include "frontend/renderer/sequence_data.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/sdk.h"
#include "plugins/settings/base/setup_for_projection.h"
#include "tests/support/build_paths.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// Hands out the same two structs on every call, so a test can change fd after renderBegin and the
// sampler sees it. The table tests rely on this when they set frameStart and frameEnd late.
class TestRenderer : public LumoRenderer {
public:
  TestRenderer() : sd(nullptr) {}
  LumoSequenceData *getSequenceData() override { return &sd; }
  LumoFrameData *getFrameData() override { return &fd; }
  TmkLumoCore::SequenceData sd;
  TmkLumoCore::FrameData fd;
};

// Fixes the timing the table tests count on: one frame per second over times 0 to 1. With the
// default frame_samples of 2, table entries are 0.5 apart.
class RenderViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_RenderView.so").c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
    view = manager->newPlugin("RenderView", &host, 0);
    ASSERT_NE(view, nullptr);
    // The quotes and the %s are deliberate. The warning expected in
    // NoTableWithoutATimeStepOrOutputOptions contains this name verbatim, so the plug-in must pass
    // it as an argument and not as part of a format string.
    view->setName("cam \"%s\" 1");
    opts()->framesPerSecond = 1.0f;
    r.sd.startTime = 0.0;
    r.sd.endTime = 1.0;
    r.sd.progress = &progress;
  }
  // Plug-ins are deleted before their library is unloaded, because their code lives in it. The
  // host and the owned parameters are fixture members and are destroyed after TearDown, so they
  // outlast both.
  void TearDown() override {
    if (view) manager->deletePlugin(view);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  SequenceDataOutputOptions *opts() {
    return static_cast<SequenceDataOutputOptions *>(r.sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
  }
  LumoPluginInterface *lumo() { return static_cast<LumoPluginInterface *>(view->newInterface(EXT_LUMO_PLUGIN)); }
  RenderViewExtension *ext() { return static_cast<RenderViewExtension *>(view->newInterface(EXT_RENDER_VIEW)); }
  // Runs setupSequenceData first, since that call puts the sampler into r.sd. The result is null
  // when dont_affect_settings is on.
  LumoCameraSampler *sampler() {
    ext()->setupSequenceData(&r.sd);
    return static_cast<LumoCameraSampler *>(r.sd.cameraSampler);
  }
  // Takes ownership of p and keeps it until the fixture dies, so it outlives the plug-in even if
  // the plug-in holds on to the pointer. Setting a name again overrides the earlier value, as the
  // loops below need. A failed ASSERT here leaves this helper but does not stop the calling test.
  void set(LumoPluginParameter *p) {
    owned.emplace_back(p);
    ASSERT_EQ(lumo()->setParameter(p), 1);
  }
  // Camera-to-world at time t: a scale 1 + t/2 and an offset (2t, t, 0).
  void animate() {
    AnimatedTransform keys(true);
    keys.SetValue(Transform(1), 0.0);
    keys.SetValue(Transform(Matrix(Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)), Vector(4, 2, 0)), 2.0);
    set(new DefAnimatedTransformParam("transform", keys));
  }
  // The expected result of animate() at time t. Scale and offset are both linear in t, so linear
  // interpolation between table entries matches it up to rounding. For p = (1, -2, 0.5) and t =
  // 0.5 the scale is 1.25 and the offset (1, 0.5, 0), which gives (2.25, -2, 0.625).
  static Vector analytic(const Vector &p, double t) {
    const float s = float(1.0 + t / 2.0);
    return Vector(p.x * s + float(2 * t), p.y * s + float(t), p.z * s);
  }
  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  Plugin *view = nullptr;
  TestRenderer r;
  RecordingProgress progress;
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(RenderViewTest, LibraryAndParameters) {
  EXPECT_STREQ(lib->getName(), "RenderView");
  EXPECT_STREQ(lib->getDescription(), "RenderView plugin for Lumo");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  PluginDesc *d = manager->findPluginDescByName("RenderView");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getPluginID(), 2004090101u);
  EXPECT_TRUE(d->supportsInterface(2004287492));
  EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
  EXPECT_FALSE(d->supportsInterface(EXT_RENDER_SETTINGS));
  // The descriptor does not list the projection interface although an instance returns it, as the
  // end of this test checks. Code that asks just the descriptor will not find it.
  EXPECT_FALSE(d->supportsInterface(EXT_LUMO_SETUP_FOR_PROJECTION));

  // Rows stand in registration order, because they are compared by index. The value column also
  // carries ints and bools, which are cast back before the comparison; for the transform row it is
  // ignored and the identity is expected. A null help means the parameter must have no help text.
  const struct {
    const char *name;
    int kind;
    float value;
    const char *help;
  } rows[] = {
      {"transform", paramtype_transform, 0, nullptr},
      {"fov", paramtype_float, 0.7853982f, nullptr},
      {"focalDistance", paramtype_float, 1, nullptr},
      {"aperture", paramtype_float, 0.1f, nullptr},
      {"lens_rotation", paramtype_float, 0, nullptr},
      {"frame_samples", paramtype_int, 2, "Number of samples per frame for the transformation"},
      {"clipping", paramtype_bool, 0, "true to enable clipping planes"},
      {"clipping_near", paramtype_float, 0, "The near clipping plane"},
      {"clipping_far", paramtype_float, 1e18f, "The far clipping plane"},
      {"zoom", paramtype_float, 1, "Zoom factor"},
      {"orthographic", paramtype_bool, 0, nullptr},
      {"orthographicWidth", paramtype_float, 1, nullptr},
      {"dont_affect_settings", paramtype_bool, 0,
       "This is here so we can suppress a RenderView node from affecting the main LumoRenderer sequence and frame "
       "data."},
  };
  LumoParameterListDesc *pd = host.getParameterDesc(2004090101);
  ASSERT_NE(pd, nullptr);
  // Must be an ASSERT: the loop below indexes both the descriptor and rows by the same i.
  ASSERT_EQ(pd->getNumParams(), int(std::size(rows)));
  for (int i = 0; i < int(std::size(rows)); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(pd->getParamName(i), rows[i].name);
    EXPECT_EQ(pd->getParamType(i), rows[i].kind);
    EXPECT_EQ(pd->getParamCount(i), -1);
    EXPECT_EQ(pd->getParamHints(i), nullptr);
    if (rows[i].help) {
      EXPECT_STREQ(pd->getParamHelp(i), rows[i].help);
    } else {
      EXPECT_EQ(pd->getParamHelp(i), nullptr);
    }
    LumoPluginParameter *def = pd->getParamDefault(i);
    ASSERT_NE(def, nullptr);
    if (rows[i].kind == paramtype_transform) {
      EXPECT_EQ(def->getTransform(0, 0.0), Transform(1));
    } else if (rows[i].kind == paramtype_float) {
      EXPECT_EQ(def->getFloat(0, 0.0), rows[i].value);
    } else {
      EXPECT_EQ(def->getInt(0, 0.0), int(rows[i].value));
    }
  }
  EXPECT_EQ(ext()->getInterfaceName(), nullptr);
  EXPECT_EQ(ext()->getPlugin(), static_cast<PluginBase *>(view));
  auto *proj = view->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION);
  ASSERT_NE(proj, nullptr);
  EXPECT_EQ(proj->getPlugin(), static_cast<PluginBase *>(view));
}

TEST_F(RenderViewTest, TableCoversTheAnimationPlusOneFrame) {
  animate();
  LumoCameraSampler *s = sampler();
  ASSERT_NE(s, nullptr);
  lumo()->renderBegin(&r);
  // The camera range ends one frame after endTime: 1 + 1/1 = 2. That makes 2 frames of 2 samples,
  // or 4 steps of 0.5. The comparison is with the whole list, so an extra debug message fails too.
  EXPECT_EQ(progress.at(MSG_DEBUG),
            (std::vector<std::string>{"[RenderView] startCameraTime=0.000000, endCameraTime=2.000000\n",
                                      "[RenderView] numCameraTMs=4, numFrames=2, frameSamples=2\n"}));
  // Shutter over the whole table: fraction s is time 2s.
  r.fd.frameStart = 0.0;
  r.fd.frameEnd = 2.0;
  const Vector p(1.0f, -2.0f, 0.5f);
  // 0.4 falls between entries: it is time 0.8, with scale 1.4 and offset (1.6, 0.8, 0), so p goes
  // to (3, -2, 0.7). 1.0 must still give the transform of time 2.
  for (double frac : {0.0, 0.25, 0.4, 0.75, 1.0}) {
    SCOPED_TRACE(frac);
    const Vector want = analytic(p, 2.0 * frac);
    const Vector got = s->transformPoint(p, frac);
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
    // A direction takes the scale but not the offset. With t = 2 * frac the scale 1 + t/2 becomes
    // 1 + frac.
    const Vector dir = s->transformDirection(p, frac);
    const float scale = float(1.0 + frac);
    EXPECT_NEAR(dir.x, p.x * scale, 1e-5);
    EXPECT_NEAR(dir.z, p.z * scale, 1e-5);
    // transformRay works in place, so it gets copies. Its results must equal those of the two
    // separate calls exactly, not just within a tolerance.
    Vector o = p, dd = p;
    s->transformRay(o, dd, frac);
    EXPECT_EQ(o, got);
    EXPECT_EQ(dd, dir);
  }
  // Outside the range the end entries exactly.
  EXPECT_EQ(s->transformPoint(p, -0.5), p);
  // Time 2 maps p to (6, -2, 1). Fraction 1.5 is held to the analytic value within float rounding,
  // but to the sampler's own result at 1.0 exactly. Fraction -0.5 gave p itself because the first
  // entry is the identity.
  const Vector last = analytic(p, 2.0);
  const Vector after = s->transformPoint(p, 1.5);
  EXPECT_FLOAT_EQ(after.x, last.x);
  EXPECT_EQ(after, s->transformPoint(p, 1.0));
  lumo()->renderEnd(&r);
  // The sampler pointer stays usable after renderEnd; with the table gone it returns the point
  // unchanged.
  EXPECT_EQ(s->transformPoint(p, 0.5), p);
}

TEST_F(RenderViewTest, EntriesSitAtHalfFrameSteps) {
  // A bump between the entries at 0 and 0.5 is never sampled; the entry at
  // 1.5 is read exactly.
  AnimatedTransform keys(true);
  keys.SetValue(Transform(1), 0.0);
  keys.SetValue(Transform(Matrix(1), Vector(1, 0, 0)), 0.25);
  keys.SetValue(Transform(1), 0.5);
  keys.SetValue(Transform(1), 1.0);
  keys.SetValue(Transform(Matrix(1), Vector(0, 3, 0)), 1.5);
  set(new DefAnimatedTransformParam("transform", keys));
  LumoCameraSampler *s = sampler();
  lumo()->renderBegin(&r);
  r.fd.frameStart = 0.0;
  r.fd.frameEnd = 2.0;
  const Vector p(0, 0, 0);
  // Fraction 0.125 is time 0.25, right on the bump. Both neighbouring entries are the identity, so
  // the point stays put.
  EXPECT_EQ(s->transformPoint(p, 0.125), p);
  EXPECT_EQ(s->transformPoint(p, 0.75), Vector(0, 3, 0));
  // Time 1.25 is halfway between the entry at 1.0 (no offset) and the one at 1.5 (offset 3), hence
  // 1.5. Time 2 in the next check lies past the last key, whose value holds.
  EXPECT_EQ(s->transformPoint(p, 0.625), Vector(0, 1.5f, 0));
  EXPECT_EQ(s->transformPoint(p, 1.0), Vector(0, 3, 0));
}

TEST_F(RenderViewTest, ThreadsFillingTheTableAgreeWithOneThread) {
  animate();
  LumoCameraSampler *s = sampler();
  r.fd.frameEnd = 2.0;
  std::vector<Vector> single(64);
  lumo()->renderBegin(&r);
  for (int k = 0; k < 64; k++) single[size_t(k)] = s->transformPoint(Vector(1, 2, 3), k / 63.0);
  // Without this second renderBegin the threads would merely read entries that the single-threaded
  // loop had already filled, and filling under contention would go untested.
  lumo()->renderBegin(&r); // a fresh, unfilled table
  std::vector<std::vector<Vector>> results(16, std::vector<Vector>(64));
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; t++)
    threads.emplace_back([&, t] {
      // Thread t starts 7 * t places further on and wraps at 64, so the threads reach the entries
      // in different orders: thread 1 starts at 7, thread 2 at 14. Each thread still covers all 64
      // fractions and writes to its own row, so the results need no lock.
      for (int k = 0; k < 64; k++)
        results[size_t(t)][size_t((k + t * 7) % 64)] = s->transformPoint(Vector(1, 2, 3), ((k + t * 7) % 64) / 63.0);
    });
  for (auto &th : threads) th.join();
  for (const auto &res : results) EXPECT_EQ(res, single);
}

TEST_F(RenderViewTest, NoTableWithoutATimeStepOrOutputOptions) {
  animate();
  const Vector p(1, 2, 3);
  const struct {
    float fps;
    int samples;
  } cases[] = {{0.0f, 2}, {-1.0f, 2}, {1.0f, 0}, {1.0f, -3}};
  // A zero or negative frame rate or sample count gives no usable time step. The sampler is still
  // installed but must pass points through. None of these cases may log a warning, since the list
  // checked below holds just the one from the bare sequence.
  for (const auto &c : cases) {
    opts()->framesPerSecond = c.fps;
    set(new DefIntParam("frame_samples", c.samples));
    LumoCameraSampler *s = sampler();
    lumo()->renderBegin(&r);
    EXPECT_EQ(s->transformPoint(p, 0.5), p) << c.fps << " " << c.samples;
  }
  LumoSequenceData bare;
  bare.progress = &progress;
  // Returns a plain LumoSequenceData, which has no output options interface, unlike the core's
  // SequenceData in TestRenderer.
  struct BareRenderer : LumoRenderer {
    LumoSequenceData *sd;
    LumoFrameData fd;
    LumoSequenceData *getSequenceData() override { return sd; }
    LumoFrameData *getFrameData() override { return &fd; }
  } br;
  br.sd = &bare;
  lumo()->renderBegin(&br);
  EXPECT_EQ(progress.at(MSG_WARNING),
            std::vector<std::string>{"RenderView \"cam \"%s\" 1\": SequenceData does not support "
                                     "EXT_SDATA_OUTPUT_OPTIONS; camera motion blur will not be supported.\n"});
  // The frame is still written.
  LumoFrameData fd;
  ext()->setupFrameData(&fd);
  EXPECT_EQ(fd.camToWorld, Transform(1));
}

TEST_F(RenderViewTest, FrameDataTransformsAreInverse) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (int n = 0; n < 1000; n++) {
    // Diagonal entries lie in 1.5 to 2.5 and the others within 0.5 of zero. In each column the
    // diagonal thus outweighs the other two together (1.5 against at most 1), so the matrix can
    // always be inverted. The fixed seed makes a failing n repeatable.
    Matrix m(Vector(2 + u(rng), u(rng), u(rng)), Vector(u(rng), 2 + u(rng), u(rng)),
             Vector(u(rng), u(rng), 2 + u(rng)));
    const Transform tm(m, Vector(10 * u(rng), 10 * u(rng), 10 * u(rng)));
    auto *p = new DefTransformParam("transform", tm);
    set(p);
    TmkLumoCore::FrameData fd;
    ext()->setupFrameData(&fd);
    ASSERT_EQ(fd.camToWorld, tm);
    const Transform id = fd.worldToCam * fd.camToWorld;
    for (int c = 0; c < 3; c++)
      for (int k = 0; k < 3; k++) ASSERT_NEAR(id.m[c][k], c == k ? 1.0f : 0.0f, 1e-6) << n;
    // Looser than the matrix check because the offsets reach 5 in size and their rounding error
    // grows with them.
    for (int k = 0; k < 3; k++) ASSERT_NEAR(id.offs[k], 0.0f, 1e-5) << n;
  }
  // A singular transform leaves world-to-camera as it was.
  set(new DefTransformParam("transform", Transform(Matrix(0), Vector(1, 2, 3))));
  TmkLumoCore::FrameData fd;
  const Transform before = fd.worldToCam;
  ext()->setupFrameData(&fd);
  EXPECT_EQ(fd.worldToCam, before);
}

TEST_F(RenderViewTest, OrthographicFocalAndSuppression) {
  set(new DefIntParam("orthographic", 1));
  set(new DefRealParam("orthographicWidth", 10.0));
  LumoFrameData fd;
  // Cleared first so that the 5 below must come from the call. The field of view becomes pi/2,
  // whose half angle has tangent 1, so the distance at which the view is 10 wide is 10 / 2 = 5.
  fd.focal_dist = 0.0f;
  ext()->setupFrameData(&fd);
  EXPECT_EQ(fd.fov, 1.5707964f);
  EXPECT_EQ(fd.focal_dist, 5.0f);
  EXPECT_EQ(fd.projType, 1);
  EXPECT_EQ(fd.infiniteProj, 1);
  EXPECT_EQ(fd.nearRange, 0.0f);
  EXPECT_EQ(fd.farRange, 1e18f);

  set(new DefIntParam("orthographic", 0));
  set(new DefIntParam("dont_affect_settings", 1));
  animate();
  LumoFrameData untouched;
  const Transform w = untouched.worldToCam;
  ext()->setupFrameData(&untouched);
  EXPECT_EQ(untouched.fov, LumoFrameData().fov);
  EXPECT_EQ(untouched.worldToCam, w);
  ext()->setupSequenceData(&r.sd);
  EXPECT_EQ(r.sd.cameraSampler, nullptr);
  lumo()->renderBegin(&r);
  EXPECT_TRUE(progress.at(MSG_DEBUG).empty());

  // The projection interface ignores dont_affect_settings, which is still on here: it installs a
  // sampler and fills the frame. The field of view is back at its default and projType at 0
  // because orthographic was turned off above.
  auto *proj = static_cast<LumoSetupForProjectionInterface *>(view->newInterface(EXT_LUMO_SETUP_FOR_PROJECTION));
  LumoSequenceData rs;
  LumoFrameData rf;
  proj->setupSequence(&rs);
  proj->setupFrame(&rf);
  EXPECT_NE(rs.cameraSampler, nullptr);
  EXPECT_EQ(rf.fov, 0.7853982f);
  EXPECT_EQ(rf.projType, 0);
}

// The core's render loop runs the view's and the camera settings' hooks.
TEST_F(RenderViewTest, RenderLoopRunsTheSetupHooks) {
  ASSERT_NE(manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Settings.so").c_str(), &host, nullptr),
            nullptr);
  Plugin *camera = manager->newPlugin("SettingsCamera", &host, 0);
  ASSERT_NE(camera, nullptr);
  // Lives on the stack, so the camera plug-in that received it is deleted at the end of the test,
  // before this goes out of scope.
  DefIntParam type("type", 8);
  ASSERT_EQ(static_cast<LumoPluginInterface *>(camera->newInterface(EXT_LUMO_PLUGIN))->setParameter(&type), 1);
  animate();
  LumoPluginRenderer loop;
  loop.init(manager);
  TmkLumoCore::SequenceData sd(nullptr);
  static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS))->framesPerSecond = 1.0f;
  sd.startTime = 0.0;
  sd.endTime = 1.0;
  sd.threadCount = 1;
  TmkLumoCore::FrameData fd;
  fd.img_width = fd.img_height = 4;
  fd.t = 2.0;
  ASSERT_EQ(loop.beginSequence(&sd), 1);
  EXPECT_EQ(sd.params.camera_type, 8);
  ASSERT_NE(sd.cameraSampler, nullptr);
  ASSERT_EQ(loop.beginFrame(&fd), 1);
  // At time 2 the scale is 2 and the offset (4, 2, 0), so the inverse offset is -(4, 2, 0) / 2 =
  // (-2, -1, 0).
  EXPECT_EQ(fd.camToWorld.offs, Vector(4, 2, 0));
  EXPECT_EQ(fd.worldToCam.offs, Vector(-2, -1, 0));
  auto *s = static_cast<LumoCameraSampler *>(sd.cameraSampler);
  // A sampler without a table returns its argument, so a moved point shows that the loop also ran
  // the view's renderBegin.
  EXPECT_NE(s->transformPoint(Vector(1, 1, 1), 0.5), Vector(1, 1, 1));
  loop.endFrame();
  loop.endSequence();
  manager->deletePlugin(camera);
}

} // namespace
