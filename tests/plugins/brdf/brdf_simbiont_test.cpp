// BRDFSimbiont: engine start-up and its messages, the fallback and shader
// colours, the cached bump and opacity channels, tweak slots and the
// job-folder rule for the shader path of a distributed job.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lumo/geometry/render_services.h"
#include "lumo/sdk.h"
#include "lumo/shading/bsdf_interface.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_engine.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_layers.h"
#include "plugins/brdf/BRDFSimbiont/simbiont_probe.h"
#include "standins/dtkit/dte_kit.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace brdftest;

namespace {

namespace fs = std::filesystem;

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
    if (r.found) EXPECT_EQ(folder, r.folder);
  }
  RecordingProgress progress;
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
  m.setup(t.rc, Color(1.0f), Color(-0.5f), 0.01f, 0, 1, 1, -1);
  EXPECT_EQ(m.inactive, 0);
  EXPECT_EQ(m.filter, Color(1.0f));
  EXPECT_EQ(m.getTransparency(t.rc), Color(0.0f));
  LumoContext *child = m.getNewContext(t.rc, id, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->rayFlags & LumoContext::childMirror, int(LumoContext::childMirror));
  // At the global depth the mirror stops.
  t.rc.rayLevel = r.sd.params.options.mtl_maxDepth;
  m.setup(t.rc, Color(1.0f), Color(0.0f), 0.01f, 0, 1, 1, -1);
  EXPECT_EQ(m.inactive, 1);
  EXPECT_EQ(m.filter, Color(0.0f));

  LightBSDF l;
  l.setup(t.rc, Color(0.5f, 1.0f, 2.0f), Color(1.0f), 0, 1);
  EXPECT_EQ(l.getTransparency(t.rc), Color(1.0f));
  EXPECT_EQ(l.getSelfIllumination(t.rc), Color(0.5f, 1.0f, 2.0f));
  t.rc.rayFlags = LumoContext::flagOpaqueLights;
  EXPECT_EQ(l.getTransparency(t.rc), Color(0.0f));

  const struct {
    int sideFlag, backHit, side;
    bool answers;
  } rows[] = {{1, 0, 0, true}, {1, 0, 1, false}, {1, 1, 0, false}, {1, 1, 1, true},
              {0, 0, 0, true}, {0, 0, 1, false}, {0, 1, 0, true},  {0, 1, 1, false}};
  for (const auto &row : rows)
    EXPECT_EQ(layerSide(&l, BSDFSide(row.side), row.sideFlag, row.backHit) != nullptr, row.answers)
        << row.sideFlag << row.backHit << row.side;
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
  std::vector<std::unique_ptr<LumoPluginParameter>> params;

  explicit SimbiontRig(const std::string &library) {
    renderer.sd.progress = &progress;
    EXPECT_NE(manager->loadLibrary(library.c_str(), &host, nullptr), nullptr) << library;
    desc = manager->findPluginDescByName("BRDFSimbiont");
    plugin = desc ? desc->newPlugin(&host) : nullptr;
  }
  ~SimbiontRig() {
    if (plugin) {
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
    params.emplace_back(p);
    EXPECT_EQ(lumo()->setParameter(p), 1) << p->getName();
  }
  void frame() {
    progress.messages.clear();
    lumo()->frameBegin(&renderer);
  }
  // The diffuse colour (light multiplier white) of the front side at a plane
  // hit with a fresh shade stamp.
  Color diffuseAt(LumoContext &rc, int rayFlags = 0) {
    rc.nextStamp();
    rc.rayFlags = rayFlags;
    BSDFSampler *s = bsdf()->newBSDF(rc, 0);
    EXPECT_NE(s, nullptr);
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
    setAssetSearchFolders(nullptr, nullptr);
    fs::remove_all(dir);
  }
  std::string shader(const std::string &name, const std::string &text) {
    const fs::path p = dir / name;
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
  rig.frame();
  EXPECT_EQ(rig.progress.at(MSG_INFO), std::vector<std::string>{"DarkTree material \"" + file + "\" loaded.\n"});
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
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(1.0f, 0.0f, 0.0f));
  // Diffuse amount and colour multiply; a transparent diffuse share lets the rest through.
  const std::string half = shader("half.dsts", "dsts 1\nkind shader\nchannel 0 constant(0.5, 0.25, 1)\nchannel 3 0.5\n");
  rig.set(new DefStringParam("file", half.c_str()));
  rig.frame();
  EXPECT_EQ(rig.probe()->loadStatus(), dte::statusShader);
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(0.25f, 0.125f, 0.5f));
}

TEST_F(BRDFSimbiontTest, BumpAndOpacityAreCachedPerStampAndShadowRaysAskOnlyThem) {
  SimbiontRig rig(builtLibrary());
  ASSERT_NE(rig.plugin, nullptr);
  const std::string file = shader("c.dsts", "dsts 1\nkind shader\nchannel 0 constant(0.5)\n");
  rig.set(new DefStringParam("file", file.c_str()));
  rig.frame();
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
  BSDFSampler *b = rig.bsdf()->newBSDF(t.rc, 0);
  EXPECT_EQ(kit->callCount(21), 1u);
  EXPECT_EQ(kit->callCount(22), 1u);
  EXPECT_EQ(kit->callCount(0), 2u);
  rig.bsdf()->deleteBSDF(t.rc, a);
  rig.bsdf()->deleteBSDF(t.rc, b);
  rig.diffuseAt(t.rc, 8);
  EXPECT_EQ(kit->callCount(21), 2u);
  EXPECT_EQ(kit->callCount(22), 2u);
  for (int ch : {0, 3, 5, 6, 9, 13, 15, 16, 17}) EXPECT_EQ(kit->callCount(ch), 2u) << ch;
  // A ray whose children would carry little importance keeps the normal.
  t.rc.probability = 1.0f;
  rig.diffuseAt(t.rc);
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
  EXPECT_EQ(rig.probe()->tweakCount(), 8);
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(0.5f, 0.25f, 0.125f));
  // Disabled, the slot leaves the shader's own default.
  rig.set(new DefIntParam("tweak_enable_7", 0));
  rig.frame();
  EXPECT_EQ(rig.probe()->tweakCount(), 3);
  EXPECT_EQ(rig.diffuseAt(t.rc), Color(0.0f));
}

TEST_F(BRDFSimbiontTest, ADistributedJobOpensShadersOnlyInsideItsFolder) {
  SimbiontRig rig(builtLibrary());
  ASSERT_NE(rig.plugin, nullptr);
  const fs::path job = dir / "job";
  shader("job/a/b.dsts", "dsts 1\nkind shader\n");
  shader("x.dsts", "dsts 1\nkind shader\n");
  const std::string outside = (dir / "x.dsts").string();
  setAssetSearchFolders(nullptr, job.string().c_str());
  rig.renderer.sd.slaveMarker = 1;
  const struct {
    std::string file;
    int status;
  } rows[] = {
      {"a/b.dsts", dte::statusShader}, {"a\\b.dsts", dte::statusShader}, {outside, dte::statusFailed},
      {"../x.dsts", dte::statusFailed}, {"a/../../x.dsts", dte::statusFailed}, {"C:\\x.dsts", dte::statusFailed},
      {"/x.dsts", dte::statusFailed},  {"", dte::statusFailed},
  };
  for (const auto &r : rows) {
    rig.set(new DefStringParam("file", r.file.c_str()));
    rig.frame();
    EXPECT_EQ(rig.probe()->loadStatus(), r.status) << r.file;
  }
  // A local render opens the path as given.
  rig.renderer.sd.slaveMarker = 0;
  rig.set(new DefStringParam("file", outside.c_str()));
  rig.frame();
  EXPECT_EQ(rig.probe()->loadStatus(), dte::statusShader);
}

} // namespace
