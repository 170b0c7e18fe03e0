// The XSITex library as the plug-in manager loads it: names, order, ids and
// interface answers of its descriptors and instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "plugins/textures/TexXSI/xsi_blend_patterns.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "tests/support/build_paths.h"

using namespace TexFixtures;

namespace {

struct XsiRecorder : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    return int(names.size()) != refuseAt;
  }
  int refuseAt = 0;
  std::vector<std::string> names;
};

struct XsiType {
  const char *name;
  uint64_t id;
};

// Enumeration order: the reverse of construction.
const XsiType xsiTypes[] = {{"TexXSISnow", 2008102300},   {"TexXSIFlagstone", 2008053001},
                            {"TexXSIRipple", 2008060601}, {"TexXSIFabric", 2008061601},
                            {"TexXSIVein", 2008052701},   {"TexXSILayered", 2008040248},
                            {"TexXSIWood", 2007121400},   {"TexXSIRock", 2008010401},
                            {"TexColor8Mix", 2007112600}, {"TexXSICell", 2008010300}};

TEST(XsiTexLibrary, LoadsWithItsTypesInOrder) {
  LoadedTextures lib;
  PluginLibDesc *desc = lib.load(LumoTest::inBuild(TEXXSI_LIBRARY));
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc->getName(), "XSITex");
  EXPECT_STREQ(desc->getDescription(), "Softimage XSI - specific shaders");
  EXPECT_EQ(desc->enumPluginDescs(nullptr), 10);
  XsiRecorder all, first;
  EXPECT_EQ(desc->enumPluginDescs(&all), 10);
  first.refuseAt = 1;
  EXPECT_EQ(desc->enumPluginDescs(&first), 1);
  EXPECT_EQ(first.names, std::vector<std::string>{"TexXSISnow"});
  std::vector<std::string> expected;
  for (const XsiType &t : xsiTypes) expected.push_back(t.name);
  EXPECT_EQ(all.names, expected);

  const uint64_t high = uint64_t(1) << 32;
  for (const XsiType &t : xsiTypes) {
    SCOPED_TRACE(t.name);
    PluginDesc *d = lib.plugins()->findPluginDescByName(t.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), t.id);
    // Only the layered texture names EXT_TEXTURE on its descriptor.
    const bool layered = std::string(t.name) == "TexXSILayered";
    EXPECT_EQ(d->supportsInterface(EXT_TEXTURE), layered ? 1 : 0);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN), 1);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN | high), 0);
    EXPECT_EQ(d->supportsInterface(EXT_TEXTURE_FLOAT), 0);
    LumoPluginInterface *hooks = lib.create(t.name);
    ASSERT_NE(hooks, nullptr);
    EXPECT_NE(LoadedTextures::texture(hooks), nullptr);
  }
}

// Rock, vein, fabric and ripple describe use_3d_mapping and never read it;
// the others do not describe it.
TEST(XsiTexLibrary, Use3dMappingIsDescribedButUnread) {
  LoadedTextures lib;
  ASSERT_NE(lib.load(LumoTest::inBuild(TEXXSI_LIBRARY)), nullptr);
  struct Row {
    const char *type;
    int described;
  };
  for (const Row &r : {Row{"TexXSIRock", 1}, Row{"TexXSIVein", 1}, Row{"TexXSIFabric", 1}, Row{"TexXSIRipple", 1},
                       Row{"TexXSICell", 0}, Row{"TexXSIWood", 0}, Row{"TexXSISnow", 0}, Row{"TexColor8Mix", 0}}) {
    SCOPED_TRACE(r.type);
    LumoPluginInterface *hooks = lib.create(r.type);
    ASSERT_NE(hooks, nullptr);
    EXPECT_EQ(lib.set(hooks, new DefIntParam("use_3d_mapping", 1)), r.described);
  }

  // Set on a rock, the flag still leaves the point to the uvw generator.
  TexHarness<TexXSIRock> rock;
  PointUVWGenDesc genDesc;
  std::unique_ptr<PointUVWGen> gen = make<PointUVWGen>(genDesc);
  gen->uvw = Vector(0.3f, 0.7f, 0.1f);
  rock.setLink("uvwgen", gen.get());
  rock.setInt("use_3d_mapping", 1);
  rock.setFloat("diffusion", 0.25);
  rock.start();
  FixtureContext rc;
  const AColor mapped = rock->getTexColor(rc);
  const AColor direct = rock->evalColorUVW(rc, gen->uvw);
  EXPECT_EQ(mapped, direct);
}

} // namespace
