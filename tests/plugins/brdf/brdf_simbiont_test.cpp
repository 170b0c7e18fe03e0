// BRDFSimbiont: engine start-up and its messages, the fallback and shader
// colours, the cached bump and opacity channels, tweak slots and the shader
// path: exactly as given, and inside a render slave's job folder only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lumo/geometry/render_services.h"
#include "lumo/sdk.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/layered_bsdf.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_engine.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_layers.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_probe.h"
#include "plugins/brdf/base/blinn_bsdf.h"
#include "plugins/brdf/base/bump_sampler.h"
#include "standins/dtkit/dte_kit.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/null_fragment.h"
#include "tests/support/recording_progress.h"
#include "utils/containers/table.h"
#include "utils/messages/debug.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace brdftest;

namespace {

namespace fs = std::filesystem;

// The folder is what precedes the last slash or backslash, joined to DTE_Components with a forward
// slash, which is why the Windows row mixes both. A name with no separator, or with its only one
// at the very start, leaves nothing in front and yields no folder.
TEST(SimbiontEngine, ComponentFolderSitsBesideTheLibraryAndABareNameHasNone) {
  const struct {
    const char *library;
    bool found;
    const char *folder;
  } rows[] = {
      {"/opt/lumo/plugins/lumo_BRDFSimbiont.so", true, "/opt/lumo/plugins/DTE_Components"},
      {"C:\\lumo\\lumo_BRDFSimbiont.dll", true, "C:\\lumo/DTE_Components"},
      {"lumo_BRDFSimbiont.so", false, ""},
      {"/lumo_BRDFSimbiont.so", false, ""},
      {"", false, ""},
  };
  for (const auto &r : rows) {
    std::string folder;
    EXPECT_EQ(Simbiont::componentFolderOf(r.library, folder), r.found) << r.library;
    if (r.found) {
      EXPECT_EQ(folder, r.folder);
    }
  }
  RecordingProgress progress;
  // Start-up state is shared by the whole test process, so it is cleared before the call, and
  // again afterwards together with the kit's, to keep this failure from reaching later tests.
  Simbiont::resetEngineStartForTests();
  EXPECT_FALSE(Simbiont::startEngine("lumo_BRDFSimbiont.so", &progress));
  EXPECT_EQ(progress.at(MSG_WARNING), std::vector<std::string>{"Cannot determine plugin path.\n"});
  Simbiont::resetEngineStartForTests();
  dte::resetEngineForTests();
}

TEST(SimbiontLayers, MirrorActivityLightTransparencyAndSideRules) {
  LumoTest::FakeRenderer r(1);
  ThreadContext t(0);
  setPlaneHit(t.rc, 30.0f);
  t.rc.sequenceData = &r.sd;
  MirrorBRDF m;
  // No mirror amount: below the cutoff, no ray, everything passes.
  m.setup(t.rc, Color(1.0f), Color(1.0f), 0.01f, 0, 1, 1, -1);
  int id = 0;
  EXPECT_EQ(m.inactive, 1);
  EXPECT_EQ(m.getNewContext(t.rc, id, 0), nullptr);
  EXPECT_EQ(m.getTransparency(t.rc), Color(1.0f));
  // A mirror transparency of -0.5 counts as 0: the filter stays at 1 rather than growing to 1.5,
  // and nothing passes to the layers below.
  m.setup(t.rc, Color(1.0f), Color(-0.5f), 0.01f, 0, 1, 1, -1);
  EXPECT_EQ(m.inactive, 0);
  EXPECT_EQ(m.filter, Color(1.0f));
  EXPECT_EQ(m.getTransparency(t.rc), Color(0.0f));
  LumoContext *child = m.getNewContext(t.rc, id, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->rayFlags & LumoContext::childMirror, int(LumoContext::childMirror));
  // The cutoff weighs the ray's accumulated filter, not the last spawn's
  // weight.
  const struct {
    // With a cutoff of 0.01, the first two rows swap a small filter and a small weight to show
    // which one decides. The third rules out their product: 0.02 times 0.02 is 0.0004, below the
    // cutoff, yet the mirror stays active because the filter alone is 0.02.
    float filter, weight;
    int inactive;
  } weights[] = {{0.005f, 1.0f, 1}, {1.0f, 0.005f, 0}, {0.02f, 0.02f, 0}};
  for (const auto &w : weights) {
    t.rc.filter = Color(w.filter);
    t.rc.weight = Color(w.weight);
    m.setup(t.rc, Color(1.0f), Color(0.0f), 0.01f, 0, 1, 1, -1);
    EXPECT_EQ(m.inactive, w.inactive) << w.filter << " " << w.weight;
  }
  // Back to full importance, so that the ray depth is the one thing that can switch the mirror off
  // in the next case.
  t.rc.filter = t.rc.weight = Color(1.0f);
  // At the global depth the mirror stops.
  t.rc.rayLevel = r.sd.params.options.mtl_maxDepth;
  m.setup(t.rc, Color(1.0f), Color(0.0f), 0.01f, 0, 1, 1, -1);
  EXPECT_EQ(m.inactive, 1);
  EXPECT_EQ(m.filter, Color(0.0f));

  LightBSDF l;
  l.setup(t.rc, Color(0.5f, 1.0f, 2.0f), Color(1.0f), 0, 1, nullptr);
  EXPECT_EQ(l.getTransparency(t.rc), Color(1.0f));
  EXPECT_EQ(l.getSelfIllumination(t.rc), Color(0.5f, 1.0f, 2.0f));
  // The layer is not set up again: getTransparency reads the ray flags when it is called, so the
  // flag alone turns the same light from fully transparent to opaque.
  t.rc.rayFlags = LumoContext::flagOpaqueLights;
  EXPECT_EQ(l.getTransparency(t.rc), Color(0.0f));

  // With the side flag at 1 a layer answers on the side that was hit, so a back hit is answered on
  // side 1 only. With the flag at 0 it answers on side 0 whichever side was hit.
  const struct {
    int sideFlag, backHit, side;
    bool answers;
  } rows[] = {{1, 0, 0, true}, {1, 0, 1, false}, {1, 1, 0, false}, {1, 1, 1, true},
              {0, 0, 0, true}, {0, 0, 1, false}, {0, 1, 0, true},  {0, 1, 1, false}};
  for (const auto &row : rows)
    EXPECT_EQ(layerSide(&l, BSDFSide(row.side), row.sideFlag, row.backHit) != nullptr, row.answers)
        << row.sideFlag << row.backHit << row.side;
}

// A library path whose component folder holds the built components.
struct ComponentsBeside {
  // The paths below are built from dir, so dir has to stay declared first. The process id keeps
  // test processes running at the same time apart; within one process, two of these objects alive
  // together would share the folder.
  fs::path dir = fs::temp_directory_path() / ("simbiont_kit_" + std::to_string(::getpid()));
  // No file is made at this path. Start-up takes the library's name just to find the folder beside
  // it.
  std::string library = (dir / "lumo_BRDFSimbiont.so").string();
  std::string folder = (dir / "DTE_Components").string();
  ComponentsBeside() {
    fs::create_directories(dir);
    fs::copy(fs::path(LumoTest::inBuild(LUMO_PLUGIN_DIR)) / "DTE_Components", folder);
    // Both states are reset because they are separate: one records whether the plug-in's start-up
    // has run, the other is the kit's own engine.
    Simbiont::resetEngineStartForTests();
    dte::resetEngineForTests();
  }
  ~ComponentsBeside() {
    // The engine is reset before its component folder disappears, and the next test begins with an
    // engine that has not started.
    Simbiont::resetEngineStartForTests();
    dte::resetEngineForTests();
    fs::remove_all(dir);
  }
};

// Every row makes one kit call fail or throw during start-up, then starts the engine a second time
// without a fault. For init and addFolder, a plain failure and an exception must give the same
// result and the same text.
TEST(SimbiontEngine, KitFailuresAndExceptionsAtStartUpGiveTheirMessages) {
  ComponentsBeside kit;
  const std::string added = "Failed to add DarkTree components from \"" + kit.folder + "\"\n";
  const std::string initFailed = "Failed to initialize DarkTree engine\n";
  const struct {
    dte::KitCall call;
    bool throws;
    // What startEngine returns is kept apart from started below, since the two differ in the last
    // row: the call returns false while the engine counts as started.
    bool up;
    std::string debugText;
    std::vector<std::string> warnings;
    bool started;
  } rows[] = {
      {dte::KitCall::init, false, false, initFailed, {initFailed}, false},
      {dte::KitCall::init, true, false, initFailed, {initFailed}, false},
      {dte::KitCall::addFolder, false, false, added, {added}, false},
      {dte::KitCall::addFolder, true, false, added, {added}, false},
      // A registration that throws reports failure once but counts as done.
      {dte::KitCall::finish, true, false, "", {}, true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(int(r.call) * 2 + r.throws);
    Simbiont::resetEngineStartForTests();
    dte::resetEngineForTests();
    // Armed after both resets and good for one call, so the second start-up below meets no fault
    // although nothing disarms it.
    dte::failNextForTests(r.call, r.throws);
    RecordingProgress progress;
    DebugCapture debug;
    EXPECT_EQ(Simbiont::startEngine(kit.library, &progress), r.up);
    EXPECT_EQ(debug.text(), r.debugText);
    EXPECT_EQ(progress.at(MSG_WARNING), r.warnings);
    EXPECT_EQ(Simbiont::engineStarted(), r.started);
    const std::vector<std::string> initialised = {"DarkTree engine initialized with components from \"" +
                                                  kit.folder + "\""};
    // The message follows the started state, not the return value: the row whose registration
    // throws logs it even though its call returned false.
    EXPECT_EQ(progress.at(MSG_DEBUG), r.started ? initialised : std::vector<std::string>{});
    // The next frame: a failed start-up runs again and succeeds; a done one
    // is not repeated.
    RecordingProgress next;
    EXPECT_TRUE(Simbiont::startEngine(kit.library, &next));
    // The message appears once over the two calls: in the second when the first start-up failed,
    // in the first when it was already done.
    EXPECT_EQ(next.at(MSG_DEBUG), r.started ? std::vector<std::string>{} : initialised);
    EXPECT_TRUE(next.at(MSG_WARNING).empty());
  }
}

TEST(SimbiontEngine, InstanceFailuresAndExceptionsLeaveStatusZero) {
  ComponentsBeside kit;
  // The engine has to be up before shaders can be opened, so the failures below come from the
  // instance calls alone. A null progress is accepted here.
  ASSERT_TRUE(Simbiont::startEngine(kit.library, nullptr));
  const std::string file = (kit.dir / "s.dsts").string();
  std::ofstream(file, std::ios::binary) << "dsts 1\nkind shader\nchannel 0 0.5\n";
  const std::string created = "DarkTree engine instance created";
  const std::string error = "Error creating DarkTree engine instance";
  const struct {
    dte::KitCall call;
    bool throws;
    bool instance;
    int status;
    std::vector<std::string> debugs, warnings;
  } rows[] = {
      {dte::KitCall::count, false, true, dte::statusShader, {created}, {}},
      {dte::KitCall::create, false, false, dte::statusFailed, {}, {"Failed to create DarkTree engine instance"}},
      {dte::KitCall::create, true, false, dte::statusFailed, {}, {error}},
      {dte::KitCall::load, false, true, dte::statusFailed, {created}, {}},
      {dte::KitCall::load, true, true, dte::statusFailed, {created}, {error}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(int(r.call) * 2 + r.throws);
    // The count entry stands for no fault at all and is not armed; its row is the plain success
    // the others are compared with.
    if (r.call != dte::KitCall::count) dte::failNextForTests(r.call, r.throws);
    RecordingProgress progress;
    Simbiont::FrameShader s = Simbiont::openShader(2, file.c_str(), &progress);
    // The instance and the status are independent. When create fails there is no instance, but
    // when load fails the instance made before it is still returned with a failed status, so the
    // caller has to close it in that case too.
    EXPECT_EQ(s.instance != nullptr, r.instance);
    EXPECT_EQ(s.status, r.status);
    EXPECT_EQ(progress.at(MSG_DEBUG), r.debugs);
    EXPECT_EQ(progress.at(MSG_WARNING), r.warnings);
    // A destroy that throws still forgets the instance.
    dte::failNextForTests(dte::KitCall::destroy, true);
    // The pointer is passed by reference and set to null even when the destroy call throws, so a
    // stale instance cannot be used or closed again.
    Simbiont::closeShader(s.instance);
    EXPECT_EQ(s.instance, nullptr);
  }
  // A refused path loads nothing.
  Simbiont::FrameShader none = Simbiont::openShader(1, nullptr, nullptr);
  EXPECT_EQ(none.status, dte::statusFailed);
  // Closed despite the failed status, because a failed open can still carry an instance, as the
  // load rows above show.
  Simbiont::closeShader(none.instance);

  // Status 0 is a failed load and 4 a usable shader. Both 2 and 7 are reported as an invalid type,
  // so a status outside the known ones gets a message as well.
  const struct {
    int status, level;
    const char *text;
  } lines[] = {{0, MSG_WARNING, "DarkTree material \"a.dsts\" failed to load.\n"},
               {4, MSG_INFO, "DarkTree material \"a.dsts\" loaded.\n"},
               {2, MSG_WARNING, "DarkTree material \"a.dsts\" is of invalid type.\n"},
               {7, MSG_WARNING, "DarkTree material \"a.dsts\" is of invalid type.\n"}};
  for (const auto &l : lines) {
    RecordingProgress progress;
    Simbiont::logLoadStatus(l.status, "a.dsts", &progress);
    ASSERT_EQ(progress.messages.size(), 1u) << l.status;
    EXPECT_EQ(progress.messages[0].level, l.level);
    EXPECT_EQ(progress.messages[0].text, l.text);
  }
  // Nothing is checked afterwards: the call passes by returning with no progress object to log to.
  Simbiont::logLoadStatus(0, "a.dsts", nullptr);
}

// Records what a layer writes into the sample's channels.
class ChannelFragment : public NullFragment {
public:
  // The value is copied at once, as the pointer need not outlive the call. The cast holds only for
  // channels that are written as a Color, which the layers tested here do.
  void setChannelValue(int channel, const void *value) override {
    indexed.emplace_back(channel, *static_cast<const Color *>(value));
  }
  void setValue(int kind, const void *value) override { byAlias.emplace_back(kind, *static_cast<const Color *>(value)); }
  std::vector<std::pair<int, Color>> indexed, byAlias;
};

TEST(SimbiontLayers, SelfIllumWritesItsRenderChannels) {
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  ChannelFragment f;
  t.rc.gbufferFragment = &f;
  Table<int> channels;
  channels.append(3);
  channels.append(5);
  LightBSDF l;
  const Color c(0.5f, 1.0f, 2.0f);
  // The last argument is the list of extra render channels. The emission goes to alias 104 in any
  // case and to each listed index, here 3 and 5, in list order.
  l.setup(t.rc, c, Color(1.0f), 0, 1, &channels);
  l.traceForward(t.rc, 0);
  EXPECT_EQ(t.rc.resultColor(), c);
  EXPECT_EQ(t.rc.resultTransparency(), Color(1.0f));
  EXPECT_EQ(t.rc.resultAlpha(), Color(0.0f));
  EXPECT_EQ(f.byAlias, (std::vector<std::pair<int, Color>>{{104, c}}));
  EXPECT_EQ(f.indexed, (std::vector<std::pair<int, Color>>{{3, c}, {5, c}}));
  // Lit only from the front: a back hit emits and writes black.
  f.byAlias.clear();
  setPlaneHit(t.rc, 0.0f, true);
  // The 0 before the null list makes the light one-sided, so the back hit set up above emits
  // nothing. Alias 104 is still written, in black, and with no list no indexed channel is touched.
  l.setup(t.rc, c, Color(0.25f), 0, 0, nullptr);
  l.traceForward(t.rc, 0);
  EXPECT_EQ(t.rc.resultColor(), Color(0.0f));
  // Alpha is one minus the transparency, 1 - 0.25 = 0.75, and does not depend on the emission
  // being black.
  EXPECT_EQ(t.rc.resultAlpha(), Color(0.75f));
  EXPECT_EQ(f.byAlias, (std::vector<std::pair<int, Color>>{{104, Color(0.0f)}}));
  // Without a fragment nothing is written.
  t.rc.gbufferFragment = nullptr;
  l.traceForward(t.rc, 0);
}

TEST(SimbiontLayers, GlassKeepsItsOwnIorVolumeAndTraceDepth) {
  LumoTest::FakeRenderer r(1);
  ThreadContext t(0);
  setPlaneHit(t.rc, 30.0f);
  t.rc.sequenceData = &r.sd;
  ClearMedium water(1.25f);
  // Places the ray inside a medium of index 1.25, so that a glass taking its index or volume from
  // the surroundings would show up in the checks below.
  t.rc.updateMedia(&water, 1, 1);
  ASSERT_EQ(t.rc.currentVolume(), &water);
  GlassInputs in;
  in.color = Color(2.0f, 1.0f, 1.0f);
  in.transparency = Color(-0.5f, 0.5f, 2.0f);
  in.ior = 1.5f;
  in.traceDepth = 2;
  ShaderGlassBRDF g;
  g.setup(t.rc, in, nullptr);
  EXPECT_EQ(g.ior, 1.5f);
  EXPECT_EQ(g.getVolume(t.rc), nullptr);
  // Transparency is clamped to 0..1 per component, giving 0, 0.5 and 1. The refraction filter is
  // the colour times what remains, clamped as well: red is 2 * (1 - 0) = 2, cut to 1; green is 1 *
  // (1 - 0.5) = 0.5; blue is 1 * (1 - 1) = 0.
  EXPECT_EQ(g.transparency, Color(0.0f, 0.5f, 1.0f));
  EXPECT_EQ(g.refractionFilter, Color(1.0f, 0.5f, 0.0f));
  g.setup(t.rc, in, &water);
  EXPECT_EQ(g.getVolume(t.rc), &water);
  // Below its depth the ray refracts by 1.5; at it the ray goes straight on.
  const struct {
    // The glass has a trace depth of 2. With limitDepth at 0 that depth counts, and a ray at level
    // 2 goes straight on. With limitDepth at 1 it does not, and rays at levels 2 and 4 still
    // refract under the global depth of 6.
    int rayLevel, limitDepth;
    bool straight;
  } rows[] = {{1, 0, false}, {2, 0, true}, {2, 1, false}, {4, 1, false}};
  r.sd.params.options.mtl_maxDepth = 6;
  for (const auto &row : rows) {
    t.rc.rayLevel = row.rayLevel;
    r.sd.params.options.mtl_limitDepth = row.limitDepth;
    // Set up again in each row, after the ray level and the depth option have been changed, so
    // that the glass sees the new values.
    g.setup(t.rc, in, nullptr);
    int id = 0;
    ASSERT_NE(g.getNewContext(t.rc, id, 0), nullptr) << row.rayLevel << row.limitDepth;
    // The sine of the outgoing angle follows from the z component of a unit direction. The view at
    // 30 degrees has a sine of 0.5; refracted by 1.5 it becomes 0.333. An index taken relative to
    // the water, 1.5 / 1.25 = 1.2, would give 0.417 and fail.
    const float sinOut = std::sqrt(1.0f - g.direction.z * g.direction.z);
    EXPECT_NEAR(sinOut, row.straight ? 0.5f : 0.5f / 1.5f, 1e-5f) << row.rayLevel << row.limitDepth;
  }
}

// One BRDFSimbiont of a library loaded from `library`, with its frame driven
// by hand.
struct SimbiontRig {
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  PluginDesc *desc = nullptr;
  Plugin *plugin = nullptr;
  LumoTest::FakeRenderer renderer{2};
  RecordingProgress progress;
  // Owns the values handed to the plug-in. Members are destroyed after the destructor's body has
  // run, so the values outlive the plug-in and its manager.
  std::vector<std::unique_ptr<LumoPluginParameter>> params;

  explicit SimbiontRig(const std::string &library) {
    renderer.sd.progress = &progress;
    // A constructor cannot use the fatal ASSERT macros, so a failed load is only recorded here and
    // plugin may stay null. Tests check it before they use the rig.
    EXPECT_NE(manager->loadLibrary(library.c_str(), &host, nullptr), nullptr) << library;
    desc = manager->findPluginDescByName("BRDFSimbiont");
    plugin = desc ? desc->newPlugin(&host) : nullptr;
  }
  ~SimbiontRig() {
    if (plugin) {
      // The order matters: the frame ends while the plug-in still exists, the plug-in goes before
      // its description, and the libraries are unloaded last because their code is needed for the
      // deletions.
      lumo()->frameEnd(&renderer);
      desc->deletePlugin(plugin);
    }
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginInterface *lumo() { return static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN)); }
  BSDFInterface *bsdf() { return static_cast<BSDFInterface *>(plugin->newInterface(EXT_BSDF)); }
  Simbiont::SimbiontProbe *probe() {
    return static_cast<Simbiont::SimbiontProbe *>(plugin->newInterface(Simbiont::simbiontProbeId));
  }
  void set(LumoPluginParameter *p) {
    // Takes ownership. Setting the same name again adds a new value and keeps the old one alive
    // until the rig goes.
    params.emplace_back(p);
    EXPECT_EQ(lumo()->setParameter(p), 1) << p->getName();
  }
  void frame() {
    // Old messages are dropped first, so a test sees those of the latest frame alone. Tests call
    // this repeatedly with no frameEnd in between; the destructor makes the only one.
    progress.messages.clear();
    lumo()->frameBegin(&renderer);
  }
  // The diffuse colour (light multiplier white) of the front side at a plane
  // hit with a fresh shade stamp.
  Color diffuseAt(LumoContext &rc, int rayFlags = 0) {
    // The new stamp makes the plug-in evaluate its cached channels again; with the old one the
    // result could come from an earlier call at the same hit.
    rc.nextStamp();
    rc.rayFlags = rayFlags;
    BSDFSampler *s = bsdf()->newBSDF(rc, 0);
    EXPECT_NE(s, nullptr);
    // A colour of -1 cannot come from a shader here, so a missing sampler or BRDF fails the
    // caller's comparison instead of passing as black.
    if (!s) return Color(-1.0f);
    BRDFSampler *b = s->getBRDF(BSDFSideFront);
    Color lm(1.0f);
    const Color c = b ? b->getDiffuseColor(lm) : Color(-1.0f);
    bsdf()->deleteBSDF(rc, s);
    return c;
  }
};

class BRDFSimbiontTest : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("simbiont_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The asset folders are process-wide settings, cleared here even when a test stops early, so
    // that later tests do not search or stay bound to a deleted folder.
    setAssetSearchFolders(nullptr, nullptr);
    setAssetFolderBound(nullptr);
    fs::remove_all(dir);
  }
  std::string shader(const std::string &name, const std::string &text) {
    const fs::path p = dir / name;
    // Names may contain folders, as in job/a/b.dsts. An existing file of the same name is
    // overwritten, which lets a test reuse one name for several shaders.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  static std::string builtLibrary() { return LumoTest::inBuild(BRDF_SIMBIONT_LIBRARY); }
};

TEST_F(BRDFSimbiontTest, StartUpWaitsForTheComponentFolderAndThenRunsOnce) {
  // A copy of the library is its own module with its own engine.
  const fs::path lib = dir / "lib" / "lumo_BRDFSimbiont.so";
  fs::create_directories(lib.parent_path());
  // Only the library is copied, not its component folder, so the first frame has to fail at adding
  // the components.
  fs::copy_file(builtLibrary(), lib);
  const std::string file = shader("plain.dsts", "dsts 1\nkind shader\nchannel 0 constant(0.25, 0.5, 0.75)\nchannel 3 1\n");
  SimbiontRig rig(lib.string());
  ASSERT_NE(rig.plugin, nullptr);
  rig.set(new DefStringParam("file", file.c_str()));
  rig.frame();
  const std::string folder = (lib.parent_path() / "DTE_Components").string();
  EXPECT_EQ(rig.progress.at(MSG_WARNING),
            (std::vector<std::string>{"Failed to add DarkTree components from \"" + folder + "\"\n",
                                      "DarkTree material \"" + file + "\" failed to load.\n"}));
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  const Color red = rig.diffuseAt(t.rc);
  EXPECT_EQ(red, Color(1.0f, 0.0f, 0.0f));

  fs::copy(fs::path(builtLibrary()).parent_path() / "DTE_Components", folder);
  // The same plug-in, with no parameter changed, retries the start-up at its next frame.
  rig.frame();
  EXPECT_EQ(rig.progress.at(MSG_INFO), std::vector<std::string>{"DarkTree material \"" + file + "\" loaded.\n"});
  // One message for the engine start and one for the new instance; the frame after this one logs
  // the second alone.
  EXPECT_EQ(rig.progress.at(MSG_DEBUG).size(), 2u);
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(0.25f, 0.5f, 0.75f));
  rig.frame();
  // Started once: only the instance is made again.
  EXPECT_EQ(rig.progress.at(MSG_DEBUG), std::vector<std::string>{"DarkTree engine instance created"});
}

TEST_F(BRDFSimbiontTest, StatusMessagesColoursAndAnotherKind) {
  SimbiontRig rig(builtLibrary());
  ASSERT_NE(rig.plugin, nullptr);
  const std::string texture = shader("tex.dsts", "dsts 1\nkind texture\nchannel 0 constant(0, 1, 0)\n");
  rig.set(new DefStringParam("file", texture.c_str()));
  rig.frame();
  EXPECT_EQ(rig.progress.at(MSG_WARNING),
            std::vector<std::string>{"DarkTree material \"" + texture + "\" is of invalid type.\n"});
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  // The file loads but is of another kind, so its constant green is ignored and the red fallback
  // is used.
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(1.0f, 0.0f, 0.0f));
  // Diffuse amount and colour multiply; a transparent diffuse share lets the rest through.
  const std::string half = shader("half.dsts", "dsts 1\nkind shader\nchannel 0 constant(0.5, 0.25, 1)\nchannel 3 0.5\n");
  rig.set(new DefStringParam("file", half.c_str()));
  rig.frame();
  EXPECT_EQ(rig.probe()->loadStatus(), dte::statusShader);
  // Channel 0 times channel 3, component by component: 0.5 * 0.5 = 0.25, 0.25 * 0.5 = 0.125 and 1
  // * 0.5 = 0.5.
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(0.25f, 0.125f, 0.5f));
}

TEST_F(BRDFSimbiontTest, BumpAndOpacityAreCachedPerStampAndShadowRaysAskOnlyThem) {
  SimbiontRig rig(builtLibrary());
  ASSERT_NE(rig.plugin, nullptr);
  const std::string file = shader("c.dsts", "dsts 1\nkind shader\nchannel 0 constant(0.5)\n");
  rig.set(new DefStringParam("file", file.c_str()));
  rig.frame();
  // The counts belong to this instance. Another frame would create a new one, so the pointer is
  // good for the current frame only, and no further frame is begun in this test.
  const dte::DTE_Instance *kit = rig.probe()->instance();
  ASSERT_NE(kit, nullptr);
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  // A ray that may still spawn children of full importance bumps.
  t.rc.probability = 1e18f;
  t.rc.nextStamp();
  BSDFSampler *a = rig.bsdf()->newBSDF(t.rc, 0);
  EXPECT_EQ(kit->callCount(21), 1u);
  EXPECT_EQ(kit->callCount(22), 1u);
  EXPECT_EQ(kit->callCount(0), 1u);
  // A second sampler at the same stamp: channels 21 and 22 come from the cache, while channel 0 is
  // evaluated again.
  BSDFSampler *b = rig.bsdf()->newBSDF(t.rc, 0);
  EXPECT_EQ(kit->callCount(21), 1u);
  EXPECT_EQ(kit->callCount(22), 1u);
  EXPECT_EQ(kit->callCount(0), 2u);
  rig.bsdf()->deleteBSDF(t.rc, a);
  rig.bsdf()->deleteBSDF(t.rc, b);
  // Flag 8 marks a shadow ray. Its new stamp makes channels 21 and 22 evaluate once more, but the
  // colour channels listed below stay at the two calls made by samplers a and b.
  rig.diffuseAt(t.rc, 8);
  EXPECT_EQ(kit->callCount(21), 2u);
  EXPECT_EQ(kit->callCount(22), 2u);
  for (int ch : {0, 3, 5, 6, 9, 13, 15, 16, 17}) EXPECT_EQ(kit->callCount(ch), 2u) << ch;
  // A ray whose children would carry little importance keeps the normal.
  t.rc.probability = 1.0f;
  rig.diffuseAt(t.rc);
  // Channel 21, the bump, is skipped for this ray, while channel 22, the opacity, is still needed
  // and rises to 3.
  EXPECT_EQ(kit->callCount(21), 2u);
  EXPECT_EQ(kit->callCount(22), 3u);
}

TEST_F(BRDFSimbiontTest, TweakSlotsPassOnlyConnectedNamesTheShaderHas) {
  SimbiontRig rig(builtLibrary());
  ASSERT_NE(rig.plugin, nullptr);
  const std::string file =
      shader("t.dsts", "dsts 1\nkind shader\ntweak amount 1 0\nchannel 0 mix(constant(0), constant(1, 0.5, 0.25), "
                       "tweak(amount))\nchannel 3 1\n");
  rig.set(new DefStringParam("file", file.c_str()));
  rig.set(new DefIntParam("tweak_enable_7", 1));
  rig.set(new DefStringParam("tweak_name_7", "amount"));
  rig.set(new DefRealParam("tweak_float_7", 0.5));
  rig.set(new DefIntParam("tweak_enable_2", 1));
  rig.set(new DefStringParam("tweak_name_2", "absent"));
  rig.set(new DefRealParam("tweak_float_2", 1.0));
  rig.frame();
  // The count is one past the highest enabled slot, so slot 7 gives 8. Once it is disabled, slot 2
  // is the highest and gives 3, even though the shader has no tweak of that name.
  EXPECT_EQ(rig.probe()->tweakCount(), 8);
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  // The tweak of 0.5 mixes black and (1, 0.5, 0.25) halfway. In the second frame the shader's
  // default of 0 leaves black.
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(0.5f, 0.25f, 0.125f));
  // Disabled, the slot leaves the shader's own default.
  rig.set(new DefIntParam("tweak_enable_7", 0));
  rig.frame();
  EXPECT_EQ(rig.probe()->tweakCount(), 3);
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(0.0f));
}

// The layers of the stack newBSDF handed out, in their fixed places.
LayeredBSDF &stackOf(BSDFSampler *outer) {
  // Both casts are unchecked and rely on newBSDF wrapping a layered stack in a bump sampler. The
  // reference is valid until that outer sampler is deleted.
  return *static_cast<LayeredBSDF *>(static_cast<BumpBRDFSampler *>(outer)->bsdf);
}

TEST_F(BRDFSimbiontTest, HighlightFollowsTheShaderDirectionAndGlassTheShaderIor) {
  SimbiontRig rig(builtLibrary());
  ASSERT_NE(rig.plugin, nullptr);
  ThreadContext t(0);
  ClearMedium water(1.25f);
  t.rc.updateMedia(&water, 1, 1);
  const struct {
    const char *text;
    // An amount of 1 in channel 11 becomes an anisotropy of 0.49. The direction from channel 12 is
    // normalised, (0, 3, 0) to (0, 1, 0), and u is that direction turned by 90 degrees in the
    // plane. The last column counts how often channel 12 is asked.
    float anisotropy;
    Vector direction, u;
    uint64_t asked;
  } rows[] = {
      {"channel 11 1\nchannel 12 constant(1, 0, 0)\n", 0.49f, Vector(1, 0, 0), Vector(0, 1, 0), 1},
      {"channel 11 1\nchannel 12 constant(0, 3, 0)\n", 0.49f, Vector(0, 1, 0), Vector(-1, 0, 0), 1},
      // Without anisotropy the direction is not asked.
      {"channel 11 0\nchannel 12 constant(1, 0, 0)\n", 0.0f, Vector(0, 0, 1), Vector(0, 0, 0), 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.text);
    const std::string file =
        shader("h.dsts", std::string("dsts 1\nkind shader\nchannel 6 0.5\nchannel 16 1.25\n") + r.text);
    rig.set(new DefStringParam("file", file.c_str()));
    rig.frame();
    ASSERT_EQ(rig.probe()->loadStatus(), dte::statusShader);
    setPlaneHit(t.rc, 20.0f);
    t.rc.sequenceData = &rig.renderer.sd;
    t.rc.nextStamp();
    BSDFSampler *outer = rig.bsdf()->newBSDF(t.rc, 0);
    ASSERT_NE(outer, nullptr);
    LayeredBSDF &stack = stackOf(outer);
    ASSERT_EQ(stack.getNumBSDFs(), 6);
    auto &highlight = *static_cast<BlinnBSDF *>(stack.getBSDF(2));
    EXPECT_EQ(highlight.inactive, 0);
    EXPECT_FLOAT_EQ(highlight.anisotropy, r.anisotropy);
    EXPECT_EQ(highlight.anisotropyDirection, r.direction);
    if (r.anisotropy > 0.0f) {
      const Vector u = normalize(highlight.u);
      EXPECT_NEAR(u.x, r.u.x, 1e-6f);
      EXPECT_NEAR(u.y, r.u.y, 1e-6f);
    }
    // Each row's frame creates a new instance, so its count starts at zero and the one sampler
    // made here accounts for all of it.
    EXPECT_EQ(rig.probe()->instance()->callCount(12), r.asked);
    // Highlights only: no reflection ray and nothing kept back.
    int id = 0;
    EXPECT_EQ(highlight.getNewContext(t.rc, id, 0), nullptr);
    EXPECT_EQ(highlight.getTransparency(t.rc), Color(1.0f));
    // The shader's index, not the medium's relative one.
    auto &glass = *static_cast<ShaderGlassBRDF *>(stack.getBSDF(5));
    // The surrounding medium has an index of 1.25 too, so an index taken relative to it would be 1
    // and the two cases cannot be confused.
    EXPECT_EQ(glass.ior, 1.25f);
    EXPECT_EQ(glass.getVolume(t.rc), nullptr);
    rig.bsdf()->deleteBSDF(t.rc, outer);
  }
}

// A render slave's job folder bounds the asset lookup: the shader is found
// inside it (a client's path by its file name, as every asset), never
// outside; a local render opens the path as given and looks for nothing.
TEST_F(BRDFSimbiontTest, ADistributedJobOpensShadersOnlyInsideItsFolder) {
  SimbiontRig rig(builtLibrary());
  ASSERT_NE(rig.plugin, nullptr);
  const fs::path job = dir / "job";
  // The names are chosen by place: b.dsts exists only inside the job folder, c.dsts both inside
  // and outside, and x.dsts only outside, reachable from inside through a symbolic link. A file
  // without channels is enough, as only the load status is read.
  shader("job/a/b.dsts", "dsts 1\nkind shader\n");
  shader("job/c.dsts", "dsts 1\nkind shader\n");
  shader("x.dsts", "dsts 1\nkind shader\n");
  shader("c.dsts", "dsts 1\nkind shader\n");
  fs::create_symlink(dir / "x.dsts", job / "link.dsts");
  const std::string outside = (dir / "x.dsts").string();
  setAssetSearchFolders(job.string().c_str(), job.string().c_str());
  const struct {
    bool job;
    std::string file;
    int status;
  } rows[] = {
      {true, "a/b.dsts", dte::statusShader},
      {true, "a\\b.dsts", dte::statusShader},
      {true, (job / "a" / "b.dsts").string(), dte::statusShader},
      {true, "C:\\shaders\\c.dsts", dte::statusShader},
      {true, (dir / "c.dsts").string(), dte::statusShader},
      {true, outside, dte::statusFailed},
      {true, "../x.dsts", dte::statusFailed},
      {true, "a/../../x.dsts", dte::statusFailed},
      {true, "C:\\x.dsts", dte::statusFailed},
      {true, "/x.dsts", dte::statusFailed},
      {true, "link.dsts", dte::statusFailed},
      {true, "", dte::statusFailed},
      // A local render opens the path as given, and only it.
      {false, outside, dte::statusShader},
      {false, "C:\\shaders\\c.dsts", dte::statusFailed},
      {false, "a/b.dsts", dte::statusFailed},
  };
  for (const auto &r : rows) {
    // A null bound makes the row a local render. The search folders set above remain, so the local
    // rows also show that they are not consulted.
    setAssetFolderBound(r.job ? job.string().c_str() : nullptr);
    rig.set(new DefStringParam("file", r.file.c_str()));
    rig.frame();
    EXPECT_EQ(rig.probe()->loadStatus(), r.status) << r.file;
  }
}

} // namespace
