// The MaxTex library as the plug-in manager loads it, and the descriptor
// pattern of its types in a fixture library.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "tests/support/build_paths.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

using Recorder = TexFixtures::DescRecorder;
using TexLibraryTest = TexFixtures::LibraryTest;

// The library is loaded by its path in the build tree, so the test needs that target built first.
// ASSERT_NE ends the test on a failed load; going on would dereference a null descriptor.
TEST_F(TexLibraryTest, MaxTexLoadsUnderItsName) {
  PluginLibDesc *lib = manager->loadLibrary(LumoTest::inBuild(TEXMAX_LIBRARY).c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "MaxTex");
  EXPECT_STREQ(lib->getDescription(), "3dsMax-specific shaders");
  Recorder all;
  // With a null receiver the call just returns the number of descriptors. A receiver that refuses
  // nothing must get the same count back, and the next check makes sure that many names were
  // really delivered.
  EXPECT_EQ(lib->enumPluginDescs(&all), lib->enumPluginDescs(nullptr));
  EXPECT_EQ(int(all.names.size()), lib->enumPluginDescs(nullptr));
}

TEST_F(TexLibraryTest, PatternDescriptorsAnswerTheirIdsOnAll64Bits) {
  PluginLibDesc *lib = manager->loadLibrary(LumoTest::inBuild(PATTERN_FIXTURE_LIBRARY).c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 2);
  Recorder all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 2);
  // The vectors are compared element by element, so the order of enumeration is checked as well as
  // the names.
  EXPECT_EQ(all.names, (std::vector<std::string>{"UVWGenCountingFixture", "TexConstantFixture"}));
  Recorder first;
  // A receiver that refuses at the first descriptor stops the enumeration, and the return value is
  // then 1, the number reached, not the library's total of 2.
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
  // Bit 32 set and the low 32 bits clear. Or-ing it into an id that is answered gives one that
  // differs only in its upper half, so a descriptor that cut the id down to 32 bits would wrongly
  // answer 1 in the two rows that use it.
  const uint64_t high = uint64_t(1) << 32;
  // Both descriptors answer 0x7776FFFF, but only the texture answers 0x77780002. Asking the
  // generator for the texture's id shows that each has its own list and that one does not leak
  // into the other.
  for (const Row &r : {Row{tex, 0x77780002, 1}, Row{tex, 0x7776FFFF, 1}, Row{tex, 0x77780002 | high, 0},
                       Row{tex, 0x7776FFFF | high, 0}, Row{tex, 0x7782F8E5, 0}, Row{gen, 0x7776FFFF, 1},
                       Row{gen, 0x77780002, 0}, Row{gen, 0x77770002, 0}}) {
    SCOPED_TRACE(testing::Message() << r.desc->getName() << " " << std::hex << r.id);
    EXPECT_EQ(r.desc->supportsInterface(r.id), r.answer);
  }

  Plugin *instance = tex->newPlugin(&host);
  ASSERT_NE(instance, nullptr);
  // The descriptor said yes to this id above without making an instance; here the instance has to
  // back that up with a real interface pointer.
  EXPECT_NE(instance->newInterface(0x77780002), nullptr);
  EXPECT_EQ(instance->getPluginDesc(), tex);
  // An instance goes back to the descriptor that made it rather than through a plain delete. The
  // null call after it must simply return.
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
  // This has to be an ASSERT: with fewer than three names, the iterator end() - 3 below would
  // point before the start of the vector, which is undefined behaviour.
  ASSERT_GE(all.names.size(), 3u);
  const std::vector<std::string> last(all.names.end() - 3, all.names.end());
  EXPECT_EQ(last, (std::vector<std::string>{"LightDirectMax", "LightSpotMax", "LightOmniMax"}));
  struct Row {
    const char *name;
    uint64_t id;
  };
  // The rows run opposite to the enumeration order checked above. That does no harm, since each
  // descriptor is looked up by name.
  for (const Row &r :
       {Row{"LightOmniMax", 2009032101}, Row{"LightSpotMax", 2009032102}, Row{"LightDirectMax", 2009032103}}) {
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
    // The instance answers EXT_UVWGEN although its descriptor returned 0 for it a few lines up.
    // The two answers are separate: a caller that filters by descriptor will not find the lights
    // as generators, while one that holds an instance can still get the interface. EXT_GEOM_GEN is
    // refused by both.
    EXPECT_NE(p->newInterface(EXT_UVWGEN), nullptr);
    EXPECT_EQ(p->newInterface(EXT_GEOM_GEN), nullptr);
    d->deletePlugin(p);
  }
}

// One expected descriptor: the name it is found by, its plug-in id, and the interface it must
// answer. For the bounding-box types that interface is EXT_LUMO_PLUGIN itself, and the tests below
// use this to tell them apart.
struct MaxTexType {
  const char *name;
  uint64_t id;
  uint64_t iface;
};

// Enumeration order: the reverse of construction, the lights last. The
// bounding-box types answer nothing but EXT_LUMO_PLUGIN on their descriptors.
const MaxTexType maxTexTypes[] = {
    {"TexRGBMultiplyMax", 2009032302, EXT_TEXTURE},
    {"TexRGBTintMax", 2009032301, EXT_TEXTURE},
    {"TexCombineColor", 2009031702, EXT_TEXTURE},
    {"TexCombineFloat", 2008113001, EXT_TEXTURE_FLOAT},
    {"TexBezierCurve", 2008040290, EXT_TEXTURE_FLOAT},
    {"TexNormalMapFlip", 2009021701, EXT_TEXTURE},
    {"TexOutput", 2007110401, EXT_TEXTURE},
    {"UVWGenObjectBBox", 2007110302, EXT_LUMO_PLUGIN},
    {"MtlObjBBox", 2007110301, EXT_LUMO_PLUGIN},
    {"TexGradient", 2007110202, EXT_TEXTURE},
    {"TexFalloff", 2007110201, EXT_TEXTURE},
    {"TexNoiseMax", 2007110104, EXT_TEXTURE},
    {"TexMaskMax", 2009031701, EXT_TEXTURE},
    {"TexMix", 2008210701, EXT_TEXTURE},
    {"TexMarbleMax", 2008190601, EXT_TEXTURE},
    {"TexSwirl", 2008140801, EXT_TEXTURE},
    {"TexTiles", 200809051, EXT_TEXTURE},
    {"TexSpeckle", 2007110103, EXT_TEXTURE},
    {"TexSmoke", 2007110102, EXT_TEXTURE},
    {"TexStucco", 2007110101, EXT_TEXTURE},
    {"TexSplat", 2007103001, EXT_TEXTURE},
    {"TexLayeredMax", 2008072702, EXT_TEXTURE},
    {"TexGradRamp", 200806241, EXT_TEXTURE},
    {"ColorCorrection", 200808011, EXT_TEXTURE},
    {"LightDirectMax", 2009032103, EXT_LIGHT},
    {"LightSpotMax", 2009032102, EXT_LIGHT},
    {"LightOmniMax", 2009032101, EXT_LIGHT},
};

// Checks the table against the library in both directions: the enumerated names must equal the
// table's in order, then each row's descriptor is found by name and questioned.
TEST_F(TexLibraryTest, MaxTexListsItsTypesInConstructionOrder) {
  PluginLibDesc *lib = manager->loadLibrary(LumoTest::inBuild(TEXMAX_LIBRARY).c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  // The count is written out for the library and for the table, so a type added to the library
  // needs a new row at the right place and both numbers raised.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 27);
  EXPECT_EQ(int(std::size(maxTexTypes)), 27);
  Recorder first;
  first.refuseAt = 1;
  EXPECT_EQ(lib->enumPluginDescs(&first), 1);
  EXPECT_EQ(first.names, std::vector<std::string>{"TexRGBMultiplyMax"});
  Recorder all;
  lib->enumPluginDescs(&all);
  std::vector<std::string> expected;
  for (const MaxTexType &t : maxTexTypes) expected.push_back(t.name);
  EXPECT_EQ(all.names, expected);
  const uint64_t high = uint64_t(1) << 32;
  for (const MaxTexType &t : maxTexTypes) {
    SCOPED_TRACE(t.name);
    PluginDesc *d = manager->findPluginDescByName(t.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), t.id);
    EXPECT_EQ(d->supportsInterface(t.iface), 1);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN), 1);
    EXPECT_EQ(d->supportsInterface(t.iface | high), 0);
    // Asks for a texture interface the type must not claim. An EXT_TEXTURE row is asked for
    // EXT_TEXTURE_FLOAT and any other row for EXT_TEXTURE, so TexCombineFloat must refuse
    // EXT_TEXTURE, and so must the lights.
    EXPECT_EQ(d->supportsInterface(t.iface == EXT_TEXTURE ? EXT_TEXTURE_FLOAT : EXT_TEXTURE), 0);
    if (t.iface == EXT_LUMO_PLUGIN) {
      EXPECT_EQ(d->supportsInterface(EXT_MATERIAL), 0);
      EXPECT_EQ(d->supportsInterface(EXT_UVWGEN), 0);
    }
  }
}

// Every texture made by the library starts without parameters, answers a
// context with a surface hit and one finished by the core, and goes away.
TEST_F(TexLibraryTest, EveryMaxTexTextureEvaluatesWithoutParameters) {
  ASSERT_NE(manager->loadLibrary(LumoTest::inBuild(TEXMAX_LIBRARY).c_str(), &host, nullptr), nullptr);
  for (const MaxTexType &t : maxTexTypes) {
    // Leaves out the three lights and the two bounding-box types, so 22 of the 27 rows are
    // evaluated.
    if (t.iface == EXT_LIGHT || t.iface == EXT_LUMO_PLUGIN) continue;
    SCOPED_TRACE(t.name);
    PluginDesc *d = manager->findPluginDescByName(t.name);
    ASSERT_NE(d, nullptr);
    Plugin *p = d->newPlugin(&host);
    ASSERT_NE(p, nullptr);
    auto *lp = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_NE(lp, nullptr);
    PluginInterface *iface = p->newInterface(t.iface);
    ASSERT_NE(iface, nullptr);
    TexFixtures::FixtureRenderer renderer;
    {
      // The inner braces matter: the scope holds lp, and it is destroyed at the closing brace,
      // while the plug-in still exists. Without them its destructor would run after deletePlugin.
      TexFixtures::RenderScope scope(&renderer, {lp});
      TexFixtures::TwoHits hits;
      for (LumoContext *rc : hits.both()) TexFixtures::expectInsideOwnBounds(iface, *rc);
    }
    d->deletePlugin(p);
  }
}

} // namespace
