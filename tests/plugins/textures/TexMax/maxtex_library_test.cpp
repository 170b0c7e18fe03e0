// The MaxTex library as the plug-in manager loads it, and the descriptor
// pattern of its types in a fixture library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"
#include "tests/support/build_paths.h"

using namespace LUtils;

namespace {

struct Recorder : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return int(names.size()) != refuseAt;
  }
  int refuseAt = 0;
  std::vector<std::string> names;
};

class TexLibraryTest : public ::testing::Test {
protected:
  void SetUp() override { manager = newDefaultPluginManager(); }
  void TearDown() override {
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginHost host;
  PluginManager *manager = nullptr;
};

TEST_F(TexLibraryTest, MaxTexLoadsUnderItsName) {
  PluginLibDesc *lib = manager->loadLibrary(LumoTest::inBuild(TEXMAX_LIBRARY).c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "MaxTex");
  EXPECT_STREQ(lib->getDescription(), "3dsMax-specific shaders");
  Recorder all;
  EXPECT_EQ(lib->enumPluginDescs(&all), lib->enumPluginDescs(nullptr));
  EXPECT_EQ(int(all.names.size()), lib->enumPluginDescs(nullptr));
}

TEST_F(TexLibraryTest, PatternDescriptorsAnswerTheirIdsOnAll64Bits) {
  PluginLibDesc *lib = manager->loadLibrary(LumoTest::inBuild(PATTERN_FIXTURE_LIBRARY).c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 2);
  Recorder all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 2);
  EXPECT_EQ(all.names, (std::vector<std::string>{"UVWGenCountingFixture", "TexConstantFixture"}));
  Recorder first;
  first.refuseAt = 1;
  EXPECT_EQ(lib->enumPluginDescs(&first), 1);

  PluginDesc *tex = manager->findPluginDescByName("TexConstantFixture");
  PluginDesc *gen = manager->findPluginDescByName("UVWGenCountingFixture");
  ASSERT_NE(tex, nullptr);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(tex->getPluginID(), 2009999901u);
  EXPECT_EQ(gen->getPluginID(), 200999992u);
  struct Row {
    PluginDesc *desc;
    uint64_t id;
    int answer;
  };
  const uint64_t high = uint64_t(1) << 32;
  for (const Row &r : {Row{tex, 0x77780002, 1}, Row{tex, 0x7776FFFF, 1}, Row{tex, 0x77780002 | high, 0},
                       Row{tex, 0x7776FFFF | high, 0}, Row{tex, 0x7782F8E5, 0}, Row{gen, 0x7776FFFF, 1},
                       Row{gen, 0x77780002, 0}, Row{gen, 0x77770002, 0}}) {
    SCOPED_TRACE(testing::Message() << r.desc->getName() << " " << std::hex << r.id);
    EXPECT_EQ(r.desc->supportsInterface(r.id), r.answer);
  }

  Plugin *instance = tex->newPlugin(&host);
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance->newInterface(0x77780002), nullptr);
  EXPECT_EQ(instance->getPluginDesc(), tex);
  tex->deletePlugin(instance);
  tex->deletePlugin(nullptr);
}

// The lights are built first, so they come last, and answer only EXT_LIGHT
// and EXT_LUMO_PLUGIN on their descriptors.
TEST_F(TexLibraryTest, MaxTexLightsComeLast) {
  PluginLibDesc *lib = manager->loadLibrary(LumoTest::inBuild(TEXMAX_LIBRARY).c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  Recorder all;
  lib->enumPluginDescs(&all);
  ASSERT_GE(all.names.size(), 3u);
  const std::vector<std::string> last(all.names.end() - 3, all.names.end());
  EXPECT_EQ(last, (std::vector<std::string>{"LightDirectMax", "LightSpotMax", "LightOmniMax"}));
  struct Row {
    const char *name;
    uint64_t id;
  };
  for (const Row &r : {Row{"LightOmniMax", 2009032101}, Row{"LightSpotMax", 2009032102},
                       Row{"LightDirectMax", 2009032103}}) {
    SCOPED_TRACE(r.name);
    PluginDesc *d = manager->findPluginDescByName(r.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), r.id);
    EXPECT_EQ(d->supportsInterface(EXT_LIGHT), 1);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN), 1);
    EXPECT_EQ(d->supportsInterface(EXT_UVWGEN), 0);
    EXPECT_EQ(d->supportsInterface(EXT_GEOM_GEN), 0);
    Plugin *p = d->newPlugin(&host);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->newInterface(EXT_LIGHT), nullptr);
    EXPECT_NE(p->newInterface(EXT_UVWGEN), nullptr);
    EXPECT_EQ(p->newInterface(EXT_GEOM_GEN), nullptr);
    d->deletePlugin(p);
  }
}

} // namespace
