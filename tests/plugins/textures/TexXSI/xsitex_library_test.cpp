// The XSITex library as the plug-in manager loads it: names, order, ids and
// interface answers of its descriptors and instances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "plugins/textures/TexXSI/xsi_blend_patterns.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "tests/support/build_paths.h"

using namespace TexFixtures;

namespace {

// Collects descriptor names in the order a library hands them over, so that the first test can
// compare them with xsiTypes as one list. The same table then drives the checks of ids, interface
// answers and evaluation: a row's answer says which texture interface the descriptor names and
// whether the instance is looked up as a colour or a float texture. The library is loaded first,
// since types are then found and created by name.
struct XsiRecorder : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    // The name is stored before the comparison, so the refused descriptor is recorded too. With
    // refuseAt 0 the size is already at least 1 and no refusal happens; with 1 the first call
    // returns 0 and names holds one entry.
    return int(names.size()) != refuseAt;
  }
  int refuseAt = 0;
  std::vector<std::string> names;
};

// What a descriptor names besides EXT_LUMO_PLUGIN.
enum XsiAnswer { xsiPlain, xsiColor, xsiFloat };

struct XsiType {
  const char *name;
  uint64_t id;
  // This is the descriptor's answer, not the instance's: an xsiPlain type names neither texture
  // interface, yet its instance is a colour texture.
  XsiAnswer answer;
};

// Enumeration order: the reverse of construction.
const XsiType xsiTypes[] = {{"TexXSIMulti", 2008110452, xsiFloat},
                            {"TexXSIIntensity", 2008041244, xsiPlain},
                            {"TexXSINormalMap", 2008121932, xsiPlain},
                            {"TexXSISnow", 2008102300, xsiPlain},
                            {"TexXSIFalloff", 2008041801, xsiPlain},
                            {"TexXSIFlagstone", 2008053001, xsiPlain},
                            {"TexXSIColorMix", 2008072550, xsiPlain},
                            {"TexXSIRipple", 2008060601, xsiPlain},
                            {"TexXSIScalar2Color", 2008021428, xsiPlain},
                            {"TexColor2Scalar", 2008090815, xsiFloat},
                            {"TexBillboardParticle", 2008111056, xsiPlain},
                            {"TexXSIColorCorrection", 2008112750, xsiPlain},
                            {"TexParticleShape", 2008111407, xsiPlain},
                            {"TexXSIFabric", 2008061601, xsiPlain},
                            {"TexXSIVein", 2008052701, xsiPlain},
                            {"TexDisplacacementRestrict", 2008052854, xsiFloat},
                            {"TexInterpLinear", 2008033150, xsiFloat},
                            {"TexScalarMathBasic", 2008030757, xsiFloat},
                            {"TexXSILayered", 2008040248, xsiColor},
                            {"TexXSIBitmap", 2008013019, xsiColor},
                            {"TexXSIGradient", 2007102219, xsiPlain},
                            {"TexXSIWood", 2007121400, xsiPlain},
                            {"TexSurfIncidence", 2008020819, xsiFloat},
                            {"TexXSIRock", 2008010401, xsiPlain},
                            {"TexColor8Mix", 2007112600, xsiPlain},
                            {"TexXSICell", 2008010300, xsiPlain}};
// Kept by hand beside the table, so a new type needs a row above, at its place in the enumeration,
// and a higher count here.
constexpr int xsiTypeCount = 26;

// One NaN or infinite channel, alpha included, makes the whole colour fail.
bool xsiFinite(const AColor &c) {
  return std::isfinite(c.color.r) && std::isfinite(c.color.g) && std::isfinite(c.color.b) && std::isfinite(c.alpha);
}

TEST(XsiTexLibrary, LoadsWithItsTypesInOrder) {
  LoadedTextures lib;
  PluginLibDesc *desc = lib.load(LumoTest::inBuild(TEXXSI_LIBRARY));
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc->getName(), "XSITex");
  EXPECT_STREQ(desc->getDescription(), "Softimage XSI - specific shaders");
  // A null callback asks for the count alone.
  EXPECT_EQ(desc->enumPluginDescs(nullptr), xsiTypeCount);
  XsiRecorder all, first;
  EXPECT_EQ(desc->enumPluginDescs(&all), xsiTypeCount);
  first.refuseAt = 1;
  // The descriptor that refuses is still counted, so stopping at the first gives 1 and not 0.
  EXPECT_EQ(desc->enumPluginDescs(&first), 1);
  EXPECT_EQ(first.names, std::vector<std::string>{"TexXSIMulti"});
  std::vector<std::string> expected;
  for (const XsiType &t : xsiTypes) expected.push_back(t.name);
  EXPECT_EQ(all.names, expected);

  // Interface ids are 64 bits wide. Setting bit 32 leaves the low half of EXT_LUMO_PLUGIN as it
  // was, so a comparison cut to 32 bits would answer 1 below.
  const uint64_t high = uint64_t(1) << 32;
  for (const XsiType &t : xsiTypes) {
    SCOPED_TRACE(t.name);
    PluginDesc *d = lib.plugins()->findPluginDescByName(t.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), t.id);
    EXPECT_EQ(d->supportsInterface(EXT_TEXTURE), t.answer == xsiColor ? 1 : 0);
    EXPECT_EQ(d->supportsInterface(EXT_TEXTURE_FLOAT), t.answer == xsiFloat ? 1 : 0);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN), 1);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN | high), 0);
    LumoPluginInterface *hooks = lib.create(t.name);
    ASSERT_NE(hooks, nullptr);
    // Whatever the descriptor names, a colour texture answers EXT_TEXTURE
    // and a float texture EXT_TEXTURE_FLOAT.
    PluginBase *plugin = hooks->getPlugin();
    // xsiPlain and xsiColor rows both expect a colour interface here, and a float type must return
    // null for EXT_TEXTURE.
    EXPECT_EQ(plugin->newInterface(EXT_TEXTURE) != nullptr, t.answer != xsiFloat);
    EXPECT_EQ(plugin->newInterface(EXT_TEXTURE_FLOAT) != nullptr, t.answer == xsiFloat);
  }
}

// Every type made, started without parameters, evaluated with and without
// shade data and a shade instance, and deleted, with finite answers.
TEST(XsiTexLibrary, EveryTypeRunsOnItsDefaults) {
  // Declared ahead of the renderer and the data, and so destroyed after them; the render scope
  // inside the loop ends earlier still, while the library is loaded.
  LoadedTextures lib;
  ASSERT_NE(lib.load(LumoTest::inBuild(TEXXSI_LIBRARY)), nullptr);
  FixtureRenderer renderer;
  SurfaceIdShadeData data(true, 3);
  for (const XsiType &t : xsiTypes) {
    SCOPED_TRACE(t.name);
    LumoPluginInterface *hooks = lib.create(t.name);
    ASSERT_NE(hooks, nullptr);
    RenderScope scope(&renderer, {hooks});
    PluginBase *plugin = hooks->getPlugin();
    for (bool withData : {false, true}) {
      FixtureContext rc;
      // A unit normal (0.36 + 0.64 = 1) whose dot product with the ray direction below is -0.8, so
      // the hit is neither head-on nor grazing.
      rc.normal = Vector(0.0f, 0.6f, 0.8f);
      rc.unitDirection = Vector(0.0f, 0.0f, -1.0f);
      if (withData) rc.hitSurfaceData = &data;
      if (t.answer == xsiFloat) {
        // The cast relies on the id asked for: EXT_TEXTURE_FLOAT yields a TextureFloatInterface,
        // and this branch is taken for the rows whose instances answer it.
        auto *f = static_cast<TextureFloatInterface *>(plugin->newInterface(EXT_TEXTURE_FLOAT));
        float lo = 0.0f, hi = 0.0f;
        f->getTexFloatBounds(lo, hi);
        EXPECT_TRUE(std::isfinite(f->getTexFloat(rc)) && std::isfinite(lo) && std::isfinite(hi));
        const Vector g = f->getTexFloatBumpGradient(rc);
        EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z));
      } else {
        TextureInterface *c = LoadedTextures::texture(hooks);
        AColor lo, hi;
        c->getTexColorBounds(lo, hi);
        EXPECT_TRUE(xsiFinite(c->getTexColor(rc)) && xsiFinite(lo) && xsiFinite(hi));
      }
    }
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
    // Setting returns 1 when the type describes the name and 0 when it does not, so the result
    // itself tells whether the flag exists.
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
  // Takes the generator's point directly, without the mapping and the colour adjustments that
  // getTexColor goes through. The exact match below therefore needs the flag to leave the point
  // alone and the default adjustments to leave the colour alone.
  const AColor direct = rock->evalColorUVW(rc, gen->uvw);
  EXPECT_EQ(mapped, direct);
}

} // namespace
