// The MayaTex library as the plug-in manager loads it: its name, its types in
// order, the interface answers of descriptors and instances, and every type
// evaluating without parameters.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "lumo/shading/material_interface.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "tests/support/build_paths.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

using MayaRecorder = TexFixtures::DescRecorder;

// Loads the library afresh for each test and checks it against one table of expected types. That
// table drives three of the walks: the enumeration order, the ids and interface answers, and the
// evaluation without parameters. A walk looks a type up by name in the manager, has its descriptor
// build an instance, questions that instance and hands it back to the same descriptor. The outputs
// have a shorter list of their own, since they are reached through the parameter list and not
// through an interface id.
class MayaTexLibraryTest : public TexFixtures::LibraryTest {
protected:
  void SetUp() override {
    // The base set-up comes first because the load below uses the inherited manager and host.
    LibraryTest::SetUp();
    lib = manager->loadLibrary(LumoTest::inBuild(TEXMAYA_LIBRARY).c_str(), &host, nullptr);
  }
  // Stays null when the load fails, so each test asserts it before going on.
  PluginLibDesc *lib = nullptr;
};

// What the instance answers besides EXT_LUMO_PLUGIN.
enum MayaAnswer { answerColor, answerFloat, answerGenerator, answerMaterial, answerNone };

// One expected type. The descriptor's claim and the instance's answer are separate columns because
// they can differ: FloatToTex offers EXT_TEXTURE in its descriptor, yet its instance answers only
// EXT_TEXTURE_FLOAT.
struct MayaType {
  const char *name;
  uint64_t id;
  bool descriptorOffersTexture; // else only EXT_LUMO_PLUGIN
  MayaAnswer instance;
};

// Row order matters, as the names are compared in sequence with the enumeration. A new type needs
// a row at its place here and a new count in the listing test.
const MayaType mayaTypes[] = {
    {"TexMeshVertexColor", 2009022301, true, answerColor},
    {"TexMayaContrast", 2009022001, true, answerColor},
    {"TexUVWGenToTexture", 2009021202, true, answerColor},
    {"TexCondition2", 2009021201, true, answerColor},
    {"FloatToTex", 2009021002, true, answerFloat},
    {"TexPlusMinusAverage", 2009021001, true, answerNone},
    {"TexDistanceBetween", 2008082801, true, answerFloat},
    {"TexVectorToColor", 2008082703, true, answerColor},
    {"TexVectorProduct", 2008082702, true, answerColor},
    {"TexSetRange", 2008082701, true, answerColor},
    {"TexHSVToRGB", 2008061302, true, answerColor},
    {"TexRGBToHSV", 2008061301, true, answerColor},
    {"MayaProjectionTex", 2008052101, true, answerColor},
    {"UVWGenMayaPlace2dTexture", 2008041904, true, answerGenerator},
    {"MayaMtlMatte", 2006113001, false, answerMaterial},
    {"MayaGamma", 2006072903, false, answerNone},
    {"MayaMultiplyDivide", 2006072902, false, answerColor},
};

TEST_F(MayaTexLibraryTest, ListsItsSeventeenTypesLastBuiltFirst) {
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "MayaTex");
  EXPECT_STREQ(lib->getDescription(), "Maya-specific shaders");
  // With no callback the call only counts the descriptors.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 17);
  MayaRecorder first;
  // The recorder refuses the first descriptor it is shown. The enumeration must stop there and
  // still count the refused one, hence 1 and a single recorded name.
  first.refuseAt = 1;
  EXPECT_EQ(lib->enumPluginDescs(&first), 1);
  EXPECT_EQ(first.names, std::vector<std::string>{"TexMeshVertexColor"});
  MayaRecorder all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 17);
  std::vector<std::string> expected;
  for (const MayaType &t : mayaTypes) expected.push_back(t.name);
  EXPECT_EQ(all.names, expected);
}

TEST_F(MayaTexLibraryTest, DescriptorsAndInstancesAnswerTheirOwnSets) {
  ASSERT_NE(lib, nullptr);
  // A bit above the low 32. An id compared after cutting it to 32 bits would still match, so the
  // answers of 0 below prove that the full width is compared.
  const uint64_t high = uint64_t(1) << 32;
  for (const MayaType &t : mayaTypes) {
    SCOPED_TRACE(t.name);
    PluginDesc *d = manager->findPluginDescByName(t.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPluginID(), t.id);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN), 1);
    EXPECT_EQ(d->supportsInterface(EXT_LUMO_PLUGIN | high), 0);
    EXPECT_EQ(d->supportsInterface(EXT_TEXTURE), t.descriptorOffersTexture ? 1 : 0);
    EXPECT_EQ(d->supportsInterface(EXT_TEXTURE | high), 0);
    // Holds for the float types and the material too: their descriptors do not announce what their
    // instances answer.
    EXPECT_EQ(d->supportsInterface(EXT_TEXTURE_FLOAT), 0);
    EXPECT_EQ(d->supportsInterface(EXT_MATERIAL), 0);
    EXPECT_EQ(d->supportsInterface(EXT_BSDF), 0);

    Plugin *p = d->newPlugin(&host);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->newInterface(EXT_LUMO_PLUGIN), nullptr);
    PluginInterface *tex = p->newInterface(EXT_TEXTURE);
    PluginInterface *flt = p->newInterface(EXT_TEXTURE_FLOAT);
    switch (t.instance) {
    case answerColor:
      // Fatal, because the next line calls through the pointer.
      ASSERT_NE(tex, nullptr);
      EXPECT_STREQ(tex->getInterfaceName(), "EXT_TEXTURE");
      EXPECT_EQ(flt, nullptr);
      break;
    case answerFloat:
      EXPECT_EQ(tex, nullptr);
      EXPECT_NE(flt, nullptr);
      break;
    case answerGenerator:
      // A generator is handed out under EXT_TEXTURE and then recognised by asUVWGen.
      EXPECT_NE(asUVWGen(tex), nullptr);
      EXPECT_EQ(flt, nullptr);
      break;
    case answerMaterial:
    case answerNone:
      EXPECT_EQ(tex, nullptr);
      EXPECT_EQ(flt, nullptr);
      break;
    }
    // Comparing two truth values checks both directions: the material type must answer, and the
    // other types must return null.
    EXPECT_EQ(p->newInterface(EXT_MATERIAL) != nullptr, t.instance == answerMaterial);
    EXPECT_EQ(p->newInterface(EXT_BSDF) != nullptr, t.instance == answerMaterial);
    d->deletePlugin(p);
  }
}

// The outputs that belong to no plug-in of their own, reached by name.
TEST_F(MayaTexLibraryTest, OutputsBelongToNoPlugin) {
  ASSERT_NE(lib, nullptr);
  struct Row {
    const char *type;
    const char *output;
  };
  for (const Row &r :
       {Row{"TexPlusMinusAverage", "output1D"}, Row{"TexPlusMinusAverage", "output2D"},
        Row{"TexPlusMinusAverage", "output3D"}, Row{"MayaGamma", "color"}, Row{"MayaMultiplyDivide", "color"}}) {
    SCOPED_TRACE(std::string(r.type) + "." + r.output);
    PluginDesc *d = manager->findPluginDescByName(r.type);
    ASSERT_NE(d, nullptr);
    Plugin *p = d->newPlugin(&host);
    auto *lp = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
    PluginInterface *out = lp->getParameterList()->getOutputParam(r.output);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getPlugin(), nullptr);
    // The output is released while the plug-in it came from still exists.
    out->release();
    d->deletePlugin(p);
  }
}

// Every texture, generator and output answers a context with a surface hit
// and one finished by the core, inside the bounds it reports.
TEST_F(MayaTexLibraryTest, EveryTypeEvaluatesWithoutParameters) {
  ASSERT_NE(lib, nullptr);
  for (const MayaType &t : mayaTypes) {
    SCOPED_TRACE(t.name);
    PluginDesc *d = manager->findPluginDescByName(t.name);
    Plugin *p = d->newPlugin(&host);
    ASSERT_NE(p, nullptr);
    auto *lp = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
    TexFixtures::FixtureRenderer renderer;
    {
      // The braces end this scope before deletePlugin, so it does not outlive the plug-in it was
      // given.
      TexFixtures::RenderScope scope(&renderer, {lp});
      TexFixtures::TwoHits hits;
      // A triangle hit's weights sum to 1.
      for (LumoContext *rc : hits.both()) {
        rc->hit.weights[0] = 0.2f;
        rc->hit.weights[1] = 0.3f;
        rc->hit.weights[2] = 0.5f;
      }
      // Entries may be null, since a type without the interface still adds its empty answer. The
      // loop below passes them on unfiltered.
      std::vector<PluginInterface *> parts = {p->newInterface(EXT_TEXTURE), p->newInterface(EXT_TEXTURE_FLOAT)};
      for (const char *out : {"output1D", "output2D", "output3D", "color"})
        parts.push_back(lp->getParameterList()->getOutputParam(out));
      for (LumoContext *rc : hits.both()) {
        for (PluginInterface *part : parts) {
          // The zero vector is expected for null parts as well, and in both contexts.
          EXPECT_EQ(TexFixtures::expectInsideOwnBounds(part, *rc), Vector(0.0f, 0.0f, 0.0f));
          if (UVWGenInterface *gen = asUVWGen(part)) {
            bool valid = true;
            // The results are dropped; the point is that both calls complete without parameters
            // set.
            gen->getUVW(*rc, valid);
            gen->getUVWFootprint(*rc, valid);
          }
        }
        if (auto *m = static_cast<MaterialInterface *>(p->newInterface(EXT_MATERIAL))) m->shade(*rc);
      }
    }
    d->deletePlugin(p);
  }
}

} // namespace
