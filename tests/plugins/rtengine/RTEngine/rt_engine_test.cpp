// lumo_RTEngine loaded by the plug-in manager: its descriptor, parameters,
// interfaces and the sequence hook on the front end's sequence data.
#include <gtest/gtest.h>

#include <string>

#include "frontend/renderer/sequence_data.h"
#include "lumo/sdk.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/rt_engine_interface.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "tests/support/build_paths.h"
#include "utils/params/def_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// Each test loads the built plug-in library into a fresh plug-in manager and looks at it from
// outside, as a host application would. Descriptors and parameter descriptions are read without an
// instance; the other tests create one by name and reach its behaviour through interfaces asked
// for by number. The last test hands sequence data to the render settings hook, finds the
// installed renderer in that data, and then changes settings through the engine interface to see
// them arrive in the same renderer.
class RTEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_RTEngine.so").c_str(), &host, nullptr);
    // A fatal failure here skips the test body, but TearDown still runs, so manager has to be set
    // before this check.
    ASSERT_NE(lib, nullptr);
  }
  void TearDown() override {
    // Instances go first because their code lives in the library that unloadAll removes. This also
    // clears an instance left behind when a failed ASSERT returned before deletePlugin.
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
};

TEST_F(RTEngineTest, DescriptorAndParameters) {
  EXPECT_STREQ(lib->getName(), "Settings");
  EXPECT_STREQ(lib->getDescription(), "Settings for Lumo");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  PluginDesc *d = manager->findPluginDescByName("RTEngine");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getPluginID(), 0x77A0E0C1u);
  EXPECT_TRUE(d->supportsInterface(0x77770010));
  EXPECT_TRUE(d->supportsInterface(0x7776FFFF));
  EXPECT_FALSE(d->supportsInterface(0x77B01F7E));
  // Equal to the accepted number in its low 32 bits, with bit 32 added: a comparison cut down to
  // 32 bits would wrongly accept it.
  EXPECT_FALSE(d->supportsInterface(0x77770010 | (uint64_t(1) << 32)));

  // Rows are matched by index, so their order is the order in which the plug-in declares its
  // parameters.
  const struct {
    const char *name;
    int kind, value;
    const char *help;
  } rows[] = {
      {"separate_window", paramtype_bool, 1,
       "true to open a separate window for the RTEngine, and false to use the Lumo VFB"},
      {"trace_depth", paramtype_int, 5, "Maximum trace depth for gi/reflections/refractions etc."},
      {"use_gi", paramtype_bool, 1, "true to render GI and false otherwise."},
      {"bundle_size", paramtype_int, 128, "Number of samples to transfer over the network."},
      {"samples_per_pixel", paramtype_int, 1, "Number of samples per pixel."},
      {"coherent_tracing", paramtype_bool, 0, "true to enable coherent tracing of gi/reflections/refractions etc."},
  };
  LumoParameterListDesc *pd = host.getParameterDesc(2007032001);
  ASSERT_NE(pd, nullptr);
  // Fatal because the loop below indexes six entries on both sides.
  ASSERT_EQ(pd->getNumParams(), 6);
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(pd->getParamName(i), rows[i].name);
    EXPECT_EQ(pd->getParamType(i), rows[i].kind);
    EXPECT_EQ(pd->getParamCount(i), -1);
    EXPECT_STREQ(pd->getParamHelp(i), rows[i].help);
    EXPECT_EQ(pd->getParamHints(i), nullptr);
    EXPECT_EQ(pd->getParamDefault(i)->getInt(0, 0.0), rows[i].value);
  }
}

TEST_F(RTEngineTest, InstanceAnswersItsEngineInterface) {
  Plugin *p = manager->newPlugin("RTEngine", &host, 0);
  ASSERT_NE(p, nullptr);
  auto *rt = static_cast<RTEngineInterface *>(p->newInterface(0x77B01F7E));
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->getInterfaceID(), 0x77B01F7Eu);
  EXPECT_EQ(rt->getInterfaceName(), nullptr);
  EXPECT_EQ(rt->getPlugin(), static_cast<PluginBase *>(p));
  EXPECT_EQ(p->newInterface(0x77B01F7E | (uint64_t(1) << 32)), nullptr);
  EXPECT_NE(p->newInterface(EXT_RENDER_SETTINGS), nullptr);
  manager->deletePlugin(p);
}

// Each pass uses a new instance and new sequence data, so no setting carries over between cases.
TEST_F(RTEngineTest, SequenceHookInstallsTheEngine) {
  const struct { int separateWindow, slave; } cases[] = {{1, 0}, {0, 0}, {1, 1}};
  for (const auto &c : cases) {
    // Labels a failure with both inputs as digits: 10 is a client with a window, 11 a slave with
    // one.
    SCOPED_TRACE(c.separateWindow * 10 + c.slave);
    Plugin *p = manager->newPlugin("RTEngine", &host, 0);
    ASSERT_NE(p, nullptr);
    // Set before the hook runs, since the hook's results below depend on it.
    DefIntParam sw("separate_window", c.separateWindow);
    auto *lp = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_EQ(lp->setParameter(&sw), 1);
    TmkLumoCore::SequenceData sd(nullptr);
    // A nonzero start value shows both outcomes: cleared to 0 with a separate window, left at 7
    // without one.
    sd.engineFlag = 7;
    sd.params.moblur.on = 1;
    sd.slaveMarker = c.slave;
    auto *rs = static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS));
    rs->setupSequenceData(&sd);
    EXPECT_EQ(sd.params.options.gi_dontRenderImage, 1);
    EXPECT_EQ(sd.params.moblur.on, 0);
    EXPECT_EQ(sd.engineFlag, c.separateWindow ? 0 : 7);
    EXPECT_NE(sd.rayServer, nullptr);
    ASSERT_NE(sd.globalLightManager, nullptr);
    auto *renderer = static_cast<RTRenderer *>(sd.globalLightManager);
    EXPECT_EQ(renderer->isSlave, c.slave);
    EXPECT_EQ(renderer->separateWindow, c.separateWindow);
    // No trace depth was set, so this is the declared default from the parameter table.
    EXPECT_EQ(renderer->traceDepth, 5);
    auto *rt = static_cast<RTEngineInterface *>(p->newInterface(EXT_RTENGINE));
    // These calls come after the hook, so they must reach the renderer already installed, not just
    // values read at setup.
    rt->setTraceDepth(9);
    rt->setBundleSize(64);
    rt->setDistributedMode(1);
    EXPECT_EQ(renderer->traceDepth, 9);
    EXPECT_EQ(renderer->bundleSize, 64);
    EXPECT_EQ(renderer->data->distributedMode.load(), 1);
    manager->deletePlugin(p);
  }
}

} // namespace
