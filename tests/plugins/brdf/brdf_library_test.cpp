// The BRDFDiffuse and BRDFGlossy libraries as the plug-in manager loads
// them: their types, ids and parameter tables, the interfaces they answer,
// their per-thread sampler pools and samplers made from set parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lumo/frame_data.h"
#include "lumo/lumo_scene.h"
#include "lumo/renderer.h"
#include "lumo/sdk.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/bsdf_interface.h"
#include "plugins/brdf/base/blinn_bsdf.h"
#include "plugins/brdf/base/glass_bsdf.h"
#include "plugins/brdf/base/reflection_bsdf.h"
#include "plugins/brdf/base/refraction_brdf.h"
#include "plugins/brdf/base/sss_brdf.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "utils/params/def_params.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;
using namespace brdftest;

namespace {

using TestRenderer = LumoTest::FakeRenderer;

// Collects descriptors in the order the library reports them, which the name lists below depend
// on. Returning 1 lets the enumeration go on: both entries of a two-type library arrive here. The
// pointers are borrowed, so a Recorder must not be read after the libraries are unloaded.
struct Recorder : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    descs.push_back(d);
    return 1;
  }
  std::vector<PluginDesc *> descs;
};

// Gives the default as the text used in the expected rows. A parameter with no default object
// becomes "-", which keeps it apart from one whose default is 0. %g rounds to six significant
// digits, so a float 0.01 prints as 0.01 and 1e18 as 1e+18, although neither is exact in binary.
// Types other than colour and float are read as integers, so a bool prints as 0 or 1.
std::string defaultText(LumoParameterListDesc *d, int i) {
  LumoPluginParameter *p = d->getParamDefault(i);
  if (!p) return "-";
  char buf[96];
  switch (d->getParamType(i)) {
  case paramtype_color: {
    const Color c = p->getColor(0, 0.0);
    std::snprintf(buf, sizeof buf, "%g %g %g", c.r, c.g, c.b);
    break;
  }
  case paramtype_float: std::snprintf(buf, sizeof buf, "%g", p->getFloat(0, 0.0)); break;
  default: std::snprintf(buf, sizeof buf, "%d", p->getInt(0, 0.0));
  }
  return buf;
}

// "name type default" per parameter, in table order.
std::vector<std::string> table(PluginDesc *desc) {
  // The cast is unchecked, so desc must be a LumoPluginDesc. A null parameter list gives an empty
  // table through the loop condition, which then shows up as a mismatch and not as a crash.
  LumoParameterListDesc *d = static_cast<LumoPluginDesc *>(desc)->getParamDesc();
  std::vector<std::string> rows;
  for (int i = 0; d && i < d->getNumParams(); ++i)
    rows.push_back(std::string(d->getParamName(i)) + " " + std::to_string(d->getParamType(i)) + " " +
                   defaultText(d, i));
  return rows;
}

// Rows read as name, type number, default: "color 5 1 1 1" is a parameter of type 5 with the
// colour default 1 1 1. The ten types other than BRDFSSS's table build on this head, directly or
// through a longer table.
const std::vector<std::string> colorHead = {"color 5 1 1 1",         "color_tex 11 -",
                                            "color_tex_mult 1 1",    "transparency 5 0 0 0",
                                            "transparency_tex 11 -", "transparency_tex_mult 1 1"};

// The first list is taken by value, so a shared head such as colorHead can be extended again and
// again without being changed.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each test its own manager with seven libraries loaded. Tests create plug-ins through
// make(), which records them, and reach them through lumo() for parameters and render events and
// bsdf() for samplers. Cleanup is left to TearDown.
class BRDFLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    diffuseLib = manager->loadLibrary(LumoTest::inBuild(BRDF_DIFFUSE_LIBRARY).c_str(), &host, nullptr);
    glossyLib = manager->loadLibrary(LumoTest::inBuild(BRDF_GLOSSY_LIBRARY).c_str(), &host, nullptr);
    // A fatal failure here skips the test body, but googletest still runs TearDown. That works at
    // this point because the manager already exists and the list of made plug-ins is empty.
    ASSERT_NE(diffuseLib, nullptr);
    ASSERT_NE(glossyLib, nullptr);
    for (const char *path :
         {BRDF_PHONG_LIBRARY, BRDF_REFLECTION_LIBRARY, BRDF_GLASS_LIBRARY, BRDF_SSS_LIBRARY, BRDF_REFRACTION_LIBRARY}) {
      // The order of the paths is the order of layerLibs, and the first test compares these
      // entries by index with its own list of expected names. Both lists must change together.
      layerLibs.push_back(manager->loadLibrary(LumoTest::inBuild(path).c_str(), &host, nullptr));
      ASSERT_NE(layerLibs.back(), nullptr) << path;
    }
  }
  // The order matters. Plug-ins go first, through the descriptor that made them, because their
  // destructors and the descriptors live in the loaded libraries. Unloading comes after that, and
  // the manager goes last since it performs the earlier steps.
  void TearDown() override {
    for (auto &p : made) p.first->deletePlugin(p.second);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  PluginDesc *desc(const char *name) { return manager->findPluginDescByName(name); }
  // Returns null for an unknown name or a failed creation, and only a real instance is recorded.
  // The fixture owns the result, so a test must not delete it. Calling this again with the same
  // name asks for a further, separate instance.
  Plugin *make(const char *name) {
    PluginDesc *d = desc(name);
    Plugin *p = d ? d->newPlugin(&host) : nullptr;
    if (p) made.push_back({d, p});
    return p;
  }
  // A null answer stays null through the cast, so callers can test the result. The plug-in itself
  // must not be null.
  static LumoPluginInterface *lumo(Plugin *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  static BSDFInterface *bsdf(Plugin *p) { return static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF)); }

  // A member and not a local of SetUp, because the same address is used for loading, for creating
  // plug-ins and again for unloading in TearDown.
  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *diffuseLib = nullptr, *glossyLib = nullptr;
  // BRDFPhong, BRDFReflection, BRDFGlass, BRDFSSS, BRDFRefraction.
  std::vector<PluginLibDesc *> layerLibs;
  // Keeps the creating descriptor beside each plug-in, since deletion goes through that
  // descriptor.
  std::vector<std::pair<PluginDesc *, Plugin *>> made;
};

TEST_F(BRDFLibraryTest, LibrariesListTheirTypesIdsAndParameterTables) {
  EXPECT_STREQ(diffuseLib->getName(), "BRDFDiffuse");
  EXPECT_STREQ(diffuseLib->getDescription(), "Diffuse BRDFs for regular and sss materials");
  EXPECT_STREQ(glossyLib->getName(), "BRDFGlossy");
  EXPECT_STREQ(glossyLib->getDescription(), "Glossy BRDFs for Lumo");
  Recorder d, g;
  // The return value is the number of types, checked apart from the names so that a wrong count is
  // seen even when the callbacks were right.
  EXPECT_EQ(diffuseLib->enumPluginDescs(&d), 2);
  EXPECT_EQ(glossyLib->enumPluginDescs(&g), 2);
  std::vector<std::string> names;
  for (PluginDesc *x : d.descs) names.push_back(x->getName());
  for (PluginDesc *x : g.descs) names.push_back(x->getName());
  // The comparison is ordered: the diffuse library's types come first, then the glossy ones, each
  // in the order its library enumerates them. BRDFDiffuse_forSSS therefore has to be listed before
  // BRDFDiffuse.
  EXPECT_EQ(names, (std::vector<std::string>{"BRDFDiffuse_forSSS", "BRDFDiffuse", "BRDFWard", "BRDFBlinn"}));
  struct Lib {
    const char *name, *description;
    std::vector<std::string> types;
  };
  // Entry i describes layerLibs[i], so this order has to match the load order in SetUp.
  const Lib libs[] = {
      {"BRDFPhong", "Phong BRDF plugin for Lumo", {"BRDFPhong"}},
      {"BRDFReflection",
       "All purpose reflection shader that wraps Blinn, Phong, and Ward or a simple mirror",
       {"BRDFReflection"}},
      {"BRDFGlass", "Clear and frosted glass BRDFs for Lumo", {"BRDFGlassGlossy", "BRDFGlass"}},
      {"BRDFSSS", "SSS BRDF plugin for Lumo", {"BRDFSSS"}},
      {"BRDFRefraction",
       "All purpose refraction shader that wraps Glass, Glossy Glass, and Translucency",
       {"BRDFRefraction"}},
  };
  for (size_t i = 0; i < layerLibs.size(); ++i) {
    EXPECT_STREQ(layerLibs[i]->getName(), libs[i].name);
    EXPECT_STREQ(layerLibs[i]->getDescription(), libs[i].description);
    Recorder r;
    layerLibs[i]->enumPluginDescs(&r);
    std::vector<std::string> types;
    for (PluginDesc *x : r.descs) types.push_back(x->getName());
    EXPECT_EQ(types, libs[i].types);
  }

  const std::vector<std::string> glossyTable =
      join(colorHead, {"cutoff 1 0.01", "back_side 3 0", "trace_reflections 3 1", "hilightGlossiness 1 0.8",
                       "hilightGlossiness_tex 13 -", "hilightGlossiness_tex_mult 1 1", "reflectionGlossiness 1 0.8",
                       "reflectionGlossiness_tex 13 -", "reflectionGlossiness_tex_mult 1 1", "subdivs 0 8",
                       "anisotropy 13 -", "anisotropy_uvwgen 10 -", "anisotropy_rotation 13 -"});
  // Phong shares the glossy table without its last three rows, the anisotropy ones. A row appended
  // to glossyTable would shift this cut and leave an anisotropy row in the Phong table.
  const std::vector<std::string> phongTable(glossyTable.begin(), glossyTable.end() - 3);
  const std::vector<std::string> glassTable =
      join(colorHead, {"ior 1 1.55", "ior_tex 11 -", "ior_tex_mult 1 1", "cutoff 1 0.01", "affect_shadows 3 0",
                       "affect_alpha 3 0", "trace_refractions 3 1"});
  const std::vector<std::string> sssTable = {
      "color 5 1 1 1",        "color_tex 11 -",        "color_tex_mult 1 1",
      "translucency 5 1 1 1", "translucency_tex 11 -", "translucency_tex_mult 1 1",
      "glossiness 1 0",       "glossiness_tex 13 -",   "glossiness_tex_mult 1 1",
      "subdivs 0 8",          "thickness 1 1e+18",     "scatter_coeff 1 0",
      "scatter_direction 1 1"};
  // The glass rows come first, then fog, glossiness and translucency. The defaults matter to a
  // later test: glossiness 0.8 with translucency_on 0 makes an untouched layer frosted.
  const std::vector<std::string> refractionTable =
      join(join(glassTable, {"fog_color 5 1 1 1", "fog_color_mult 1 1"}),
           {"glossiness 1 0.8", "glossiness_tex 13 -", "glossiness_tex_mult 1 1", "subdivs 0 8", "translucency_on 3 0",
            "translucency 5 1 1 1", "translucency_tex 11 -", "translucency_tex_mult 1 1", "thickness 1 1e+18",
            "scatter_coeff 1 0", "scatter_direction 1 1"});
  const std::vector<std::string> frostedRows = {"glossiness 1 0.8", "glossiness_tex 13 -", "glossiness_tex_mult 1 1",
                                                "subdivs 0 8"};
  struct Row {
    const char *name;
    uint64_t id;
    std::vector<std::string> params;
  };
  for (const Row &r :
       {Row{"BRDFDiffuse", 2004101901, join(colorHead, {"use_color_tex_alpha_as_transparency 3 0"})},
        Row{"BRDFDiffuse_forSSS", 2007010103, join(colorHead, {"back_color 11 -"})},
        Row{"BRDFBlinn", 2004101903, glossyTable}, Row{"BRDFWard", 2007012601, glossyTable},
        Row{"BRDFPhong", 2004101933, phongTable},
        Row{"BRDFReflection", 0x2EC6F159ADull, join(glossyTable, {"shaderType 0 0"})},
        Row{"BRDFGlass", 2004110201, glassTable}, Row{"BRDFGlassGlossy", 2006130101, join(glassTable, frostedRows)},
        Row{"BRDFSSS", 2006012301, sssTable}, Row{"BRDFRefraction", 0x2EC6F21B65ull, refractionTable}}) {
    SCOPED_TRACE(r.name);
    PluginDesc *x = desc(r.name);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->getPluginID(), r.id);
    EXPECT_EQ(table(x), r.params);
    // Interface ids are 64 bits wide. Setting bit 32 turns 0x77770020 into 0x177770020, which has
    // the same low half, so a comparison cut to 32 bits would accept it and fail the checks below.
    const uint64_t high = uint64_t(1) << 32;
    for (uint64_t iid : {uint64_t(0x77770020), uint64_t(0x7776FFFF)}) EXPECT_EQ(x->supportsInterface(iid), 1);
    for (uint64_t iid :
         {uint64_t(0x77770020) | high, uint64_t(0x7776FFFF) | high, uint64_t(0x77770002), uint64_t(0x77780002)})
      EXPECT_EQ(x->supportsInterface(iid), 0);

    Plugin *p = make(r.name);
    ASSERT_NE(p, nullptr);
    // The instance must lead back to the very descriptor that the manager finds by name, not to an
    // equal copy.
    EXPECT_EQ(p->getPluginDesc(), x);
    ASSERT_NE(bsdf(p), nullptr);
    EXPECT_EQ(bsdf(p)->getInterfaceID(), 0x77770020u);
    EXPECT_STREQ(bsdf(p)->getInterfaceName(), "EXT_BSDF");
    // The cast brings the plug-in pointer to the type getPlugin() returns. With several base
    // classes the addresses of the parts can differ, so the comparison has to be made on the same
    // base.
    EXPECT_EQ(bsdf(p)->getPlugin(), static_cast<PluginBase *>(p));
    EXPECT_NE(lumo(p), nullptr);
    // The instance has to refuse the same ids as its descriptor: the one with bit 32 added and
    // 0x77770002.
    EXPECT_EQ(p->newInterface(uint64_t(0x77770020) | high), nullptr);
    EXPECT_EQ(p->newInterface(0x77770002), nullptr);
  }
  // Help texts are looked up by parameter name, so these checks do not depend on row order. They
  // compare character by character, including the spelling of the expected strings.
  LumoParameterListDesc *refr = static_cast<LumoPluginDesc *>(desc("BRDFRefraction"))->getParamDesc();
  EXPECT_STREQ(refr->getParamHelp(refr->findParam("translucency_on")),
               "Whether or not transluceny should be turned on");
  EXPECT_STREQ(refr->getParamHelp(refr->findParam("fog_color")), "A fog color");
  EXPECT_STREQ(refr->getParamHelp(refr->findParam("fog_color_mult")), "A multiplier for the fog plugin");
  EXPECT_STREQ(refr->getParamHelp(refr->findParam("ior")),
               "IOR for the glass; this is ignored if the surface has a volume shader (the volume IOR is used).");
  LumoParameterListDesc *refl = static_cast<LumoPluginDesc *>(desc("BRDFReflection"))->getParamDesc();
  EXPECT_STREQ(refl->getParamHelp(refl->findParam("shaderType")), "0-Blinn, 1-Phong, 2-Ward");
  LumoParameterListDesc *glass = static_cast<LumoPluginDesc *>(desc("BRDFGlass"))->getParamDesc();
  EXPECT_STREQ(glass->getParamHelp(glass->findParam("ior")),
               "IOR for the glass; this is ignored if the surface has a volume shader (the volume IOR is used).");
  LumoParameterListDesc *sss = static_cast<LumoPluginDesc *>(desc("BRDFDiffuse_forSSS"))->getParamDesc();
  EXPECT_STREQ(sss->getParamHelp(sss->findParam("back_color")), "Color on the back sides of the material");
}

// Runs one life cycle on all ten types: nothing before renderBegin, two distinct samplers during
// the render, reuse after return, nothing again after renderEnd.
TEST_F(BRDFLibraryTest, PoolsHandOutNothingBeforeRenderBeginAndReuseLastReturnedFirst) {
  for (const char *name : {"BRDFDiffuse", "BRDFDiffuse_forSSS", "BRDFBlinn", "BRDFWard", "BRDFPhong", "BRDFReflection",
                           "BRDFGlass", "BRDFGlassGlossy", "BRDFSSS", "BRDFRefraction"}) {
    SCOPED_TRACE(name);
    Plugin *p = make(name);
    ASSERT_NE(p, nullptr);
    ThreadContext t(0);
    setPlaneHit(t.rc, 0.0f);
    EXPECT_EQ(bsdf(p)->newBSDF(t.rc, 0), nullptr);
    // Returning null must be harmless, also before any render. Callers rely on it, because they
    // hand back whatever newBSDF gave them without testing it.
    bsdf(p)->deleteBSDF(t.rc, nullptr);
    TestRenderer r(2);
    lumo(p)->renderBegin(&r);
    lumo(p)->frameBegin(&r);
    BSDFSampler *a = bsdf(p)->newBSDF(t.rc, 0), *b = bsdf(p)->newBSDF(t.rc, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Returned in the order a, b, so the pool has b on top. The next two requests must therefore
    // give b first and then a, the same objects as before.
    bsdf(p)->deleteBSDF(t.rc, a);
    bsdf(p)->deleteBSDF(t.rc, b);
    BSDFSampler *first = bsdf(p)->newBSDF(t.rc, 0), *second = bsdf(p)->newBSDF(t.rc, 0);
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
    bsdf(p)->deleteBSDF(t.rc, first);
    bsdf(p)->deleteBSDF(t.rc, second);
    lumo(p)->renderEnd(&r);
    // After renderEnd the plug-in behaves as it did before renderBegin, although two samplers had
    // been returned to its pool by then.
    EXPECT_EQ(bsdf(p)->newBSDF(t.rc, 0), nullptr);
    // A plug-in destroyed with samplers still pooled frees them.
    lumo(p)->renderBegin(&r);
    // Takes one sampler and gives it straight back. No renderEnd follows, so the sampler is still
    // in the pool when TearDown deletes the plug-in.
    bsdf(p)->deleteBSDF(t.rc, bsdf(p)->newBSDF(t.rc, 0));
  }
}

// Eight threads take samplers from the same two plug-ins without a lock. Each does identical work,
// so a sampler shared by mistake or a missing one shows up as a sum that differs from thread 0's.
TEST_F(BRDFLibraryTest, EightRenderThreadsShadeAtOnce) {
  Plugin *diffuse = make("BRDFDiffuse");
  Plugin *ward = make("BRDFWard");
  TestRenderer r(8);
  for (Plugin *p : {diffuse, ward}) {
    lumo(p)->renderBegin(&r);
    lumo(p)->frameBegin(&r);
  }
  std::vector<std::thread> threads;
  // Sized before the threads start, so the storage does not move. Each thread writes only its own
  // element, which is why no lock is needed.
  std::vector<double> sums(8, 0.0);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      // The index differs per thread and stays below the 8 given to the renderer. Two contexts
      // with the same index would defeat the per-thread pools.
      ThreadContext t(i);
      t.rc.sequenceData = &r.sd;
      setPlaneHit(t.rc, 20.0f);
      for (int k = 0; k < 200; ++k) {
        BSDFSampler *s[2] = {bsdf(diffuse)->newBSDF(t.rc, 0), bsdf(ward)->newBSDF(t.rc, 0)};
        for (BSDFSampler *one : s) {
          // A missing sampler or side adds nothing. The failure then appears in the comparison of
          // the sums after the join, which keeps assertions out of the worker threads.
          BRDFSampler *brdf = one ? one->getBRDF(BSDFSideFront) : nullptr;
          if (!brdf) continue;
          Color light(1.0f), orig(1.0f);
          sums[i] += brdf->eval(t.rc, normalize(Vector(-0.3f, 0.0f, 1.0f)), light, orig, 1e18f, 3).r;
        }
        bsdf(ward)->deleteBSDF(t.rc, s[1]);
        bsdf(diffuse)->deleteBSDF(t.rc, s[0]);
      }
    });
  }
  // The join has to come before renderEnd, which ends the pools, and before the sums are read.
  for (std::thread &t : threads) t.join();
  // Every thread adds the same values in the same order, so the totals can be compared to within
  // rounding. The check for a positive sum rules out eight equal zeros.
  for (int i = 1; i < 8; ++i) EXPECT_DOUBLE_EQ(sums[i], sums[0]);
  EXPECT_GT(sums[0], 0.0);
  for (Plugin *p : {diffuse, ward}) lumo(p)->renderEnd(&r);
}

TEST_F(BRDFLibraryTest, DiffuseSamplersFromSetParameters) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 0.0f);
  // Runs a whole render for each call, so parameters and options changed between calls take
  // effect. Returns the diffuse colour and the transparency. Both stay at -1, a value no check
  // expects from a real sampler, when the requested side has no BRDF.
  auto diffuseOf = [&](Plugin *p, int flags, BSDFSide side = BSDFSideFront) {
    lumo(p)->renderBegin(&r);
    lumo(p)->frameBegin(&r);
    BSDFSampler *s = bsdf(p)->newBSDF(t.rc, flags);
    BRDFSampler *b = s ? s->getBRDF(side) : nullptr;
    Color mult(1.0f), c(-1.0f), tr(-1.0f);
    if (b) {
      c = b->getDiffuseColor(mult);
      tr = b->getTransparency(t.rc);
    }
    bsdf(p)->deleteBSDF(t.rc, s);
    lumo(p)->renderEnd(&r);
    return std::make_pair(c, tr);
  };

  DefColorParam albedo("color", Color(0.8f, 0.6f, 0.4f));
  DefColorParam half("transparency", Color(0.5f));
  DefColorParam texture("color_tex", Color(0.2f, 0.3f, 0.4f));
  DefRealParam mult("color_tex_mult", 0.5);
  DefBoolParam alphaAsTransparency("use_color_tex_alpha_as_transparency", 1);

  Plugin *d = make("BRDFDiffuse");
  lumo(d)->setParameter(&albedo);
  lumo(d)->setParameter(&half);
  auto got = diffuseOf(d, 0);
  // The colour is scaled by one minus the transparency: 0.8 * (1 - 0.5) = 0.4, and likewise 0.6
  // gives 0.3 and 0.4 gives 0.2.
  EXPECT_EQ(got.first, Color(0.4f, 0.3f, 0.2f));
  EXPECT_EQ(got.second, Color(0.5f));
  // An opaque colour texture replaces the colour, times its multiplier.
  lumo(d)->setParameter(&texture);
  lumo(d)->setParameter(&mult);
  got = diffuseOf(d, 0);
  // Texture red 0.2 times the multiplier 0.5 is 0.1, and the transparency of 0.5 halves that to
  // 0.05. The base colour 0.8 no longer takes part.
  EXPECT_EQ(got.first, Color(0.05f, 0.075f, 0.1f));
  // Maps switched off: the texture is not used.
  r.sd.params.options.mtl_doMaps = 0;
  got = diffuseOf(d, 0);
  EXPECT_EQ(got.first, Color(0.4f, 0.3f, 0.2f));
  r.sd.params.options.mtl_doMaps = 1;
  // The texture's alpha as transparency: opaque texture, no transparency.
  lumo(d)->setParameter(&alphaAsTransparency);
  got = diffuseOf(d, 0);
  // The transparency of 0.5 set earlier is now ignored. Red is 0.2 * 0.5 = 0.1, without the
  // halving seen above.
  EXPECT_EQ(got.first, Color(0.1f, 0.15f, 0.2f));
  EXPECT_EQ(got.second, Color(0.0f));
  // Flags bit 0 set: no side flag, the front answers even on a back hit.
  setPlaneHit(t.rc, 0.0f, true);
  EXPECT_NE(diffuseOf(d, 1, BSDFSideFront).first, Color(-1.0f));
  // With flags 0 a back hit has no front BRDF, so the -1 marker comes back unchanged, and the back
  // side answers in its place.
  EXPECT_EQ(diffuseOf(d, 0, BSDFSideFront).first, Color(-1.0f));
  EXPECT_NE(diffuseOf(d, 0, BSDFSideBack).first, Color(-1.0f));
  setPlaneHit(t.rc, 0.0f);

  // A fresh instance with the alpha switch on but no texture: there is no alpha to read, so it
  // keeps the default white and is opaque.
  Plugin *a = make("BRDFDiffuse");
  lumo(a)->setParameter(&alphaAsTransparency);
  got = diffuseOf(a, 0);
  EXPECT_EQ(got.first, Color(1.0f));
  EXPECT_EQ(got.second, Color(0.0f));

  // The SSS variant: the multiplier is the texture's blend weight.
  Plugin *s = make("BRDFDiffuse_forSSS");
  DefColorParam sssTexture("color_tex", Color(0.2f, 0.2f, 0.2f));
  lumo(s)->setParameter(&albedo);
  lumo(s)->setParameter(&half);
  lumo(s)->setParameter(&sssTexture);
  lumo(s)->setParameter(&mult);
  got = diffuseOf(s, 0);
  // Worked through for red: the blend is 0.8 * 0.5 + 0.2 * 0.5 = 0.5, and the transparency of 0.5
  // makes it 0.25. The plain diffuse type would give 0.05 from the same parameters.
  EXPECT_NEAR(got.first.r, (0.8f * 0.5f + 0.2f * 0.5f) * 0.5f, 1e-6f);
  // A back-colour ray without back_color: white and opaque.
  t.rc.rayFlags = LumoContext::flagBackColor;
  got = diffuseOf(s, 0);
  EXPECT_EQ(got.first, Color(1.0f));
  EXPECT_EQ(got.second, Color(0.0f));
  DefColorParam back("back_color", Color(0.1f, 0.2f, 0.3f));
  lumo(s)->setParameter(&back);
  got = diffuseOf(s, 0);
  // The back colour is returned as set. The transparency of 0.5 is still set on the plug-in, yet
  // it does not halve the result to 0.05, 0.1, 0.15.
  EXPECT_EQ(got.first, Color(0.1f, 0.2f, 0.3f));
}

TEST_F(BRDFLibraryTest, GlossySamplersTakeASamplerIdAtRenderBegin) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 0.0f);
  // Zero stands for "no id given". getNewContext writes the id through its reference, so a value
  // still at zero afterwards means the plug-in did not report one.
  int ids[2] = {0, 0};
  int k = 0;
  for (const char *name : {"BRDFBlinn", "BRDFWard"}) {
    Plugin *p = make(name);
    DefRealParam gloss("reflectionGlossiness", 0.5);
    lumo(p)->setParameter(&gloss);
    lumo(p)->renderBegin(&r);
    lumo(p)->frameBegin(&r);
    BSDFSampler *s = bsdf(p)->newBSDF(t.rc, 0);
    BRDFSampler *b = s->getBRDF(BSDFSideFront);
    ASSERT_NE(b, nullptr);
    // The default of 8 subdivs gives 8 * 8 = 64 samples.
    EXPECT_EQ(b->getNumSamples(t.rc, 0), 64);
    LumoContext *child = b->getNewContext(t.rc, ids[k], 1);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(ids[k], 0);
    EXPECT_EQ(b->getRenderChannels(), &RenderChannelsInfo::reflectChannels);
    bsdf(p)->deleteBSDF(t.rc, s);
    lumo(p)->renderEnd(&r);
    ++k;
  }
  // The two plug-ins rendered one after the other with the same renderer, and their ids must still
  // differ.
  EXPECT_NE(ids[0], ids[1]);
}

TEST_F(BRDFLibraryTest, GlossyAnisotropyAndRotationComeFromTheirTextures) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 0.0f);
  Plugin *p = make("BRDFBlinn");
  DefRealParam aniso("anisotropy", 0.5), rotation("anisotropy_rotation", 0.25), hilight("hilightGlossiness", 0.0);
  for (DefRealParam *v : {&aniso, &rotation, &hilight}) lumo(p)->setParameter(v);
  lumo(p)->renderBegin(&r);
  lumo(p)->frameBegin(&r);
  BSDFSampler *s = bsdf(p)->newBSDF(t.rc, 0);
  ASSERT_NE(s, nullptr);
  // The object behind the sampler is the library's pooled Blinn model.
  auto *b = static_cast<BlinnBSDF *>(static_cast<ReflectiveBRDFSampler *>(s->getBRDF(BSDFSideFront)));
  // The fields are read straight from the pooled object, so this has to happen before deleteBSDF
  // returns it for reuse.
  EXPECT_FLOAT_EQ(b->anisotropy, 0.5f);
  // The texture value counts full turns: 0.25 of 2 pi is about 1.571 radians.
  EXPECT_FLOAT_EQ(b->rotation, 6.2831855f * 0.25f);
  EXPECT_EQ(b->hilightParam, 0.0f);
  // The default glossiness 0.8 agrees with 1 / (1 - g)^3.5 - 1, as 1 / 0.2^3.5 is about 279.5. The
  // same formula gives 0 for the highlight glossiness of 0 checked above.
  EXPECT_NEAR(b->reflectionParam, 278.5f, 0.05f);
  // An anisotropy of 0.5 stretches u to 1 / (1 - 0.5) = 2.
  EXPECT_NEAR(b->u.length(), 2.0f, 1e-5f);
  bsdf(p)->deleteBSDF(t.rc, s);
  lumo(p)->renderEnd(&r);
}

// A plug-in whose EXT_UVWGEN answer maps world y to u and world -x to v.
class AxesGenerator : public PluginBase, public LUtils::UVWGenInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    // The cast selects the generator part of the object before it is turned into a plain interface
    // pointer. Other ids get null.
    return id == 0x77780002 ? static_cast<LUtils::UVWGenInterface *>(this) : nullptr;
  }
  PluginBase *getPlugin() override { return this; }
  Vector getUVW(const LumoContext &, bool &valid) override {
    valid = true;
    return Vector(0, 0, 0);
  }
  Vector getUVWFootprint(const LumoContext &, bool &valid) override {
    valid = true;
    return Vector(0, 0, 0);
  }
  Transform getUVWTransform(const LumoContext &, bool &valid) override {
    valid = true;
    // The three vectors are the matrix columns, so a point (x, y, z) maps to (y, -x, z). That
    // turns the axes by a quarter, which makes the generator's effect easy to tell from default
    // axes.
    return Transform(Matrix(Vector(0, -1, 0), Vector(1, 0, 0), Vector(0, 0, 1)), Vector(0, 0, 0));
  }
};

TEST_F(BRDFLibraryTest, AnisotropyFollowsTheLinkedUVWGenerator) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 0.0f);
  // Lives on the stack and is not owned by the manager. The sampler keeps a pointer to it, so it
  // has to outlive the shading done here.
  AxesGenerator gen;
  DefPluginParam link("anisotropy_uvwgen", &gen);
  DefRealParam aniso("anisotropy", 0.5);
  Plugin *p = make("BRDFWard");
  lumo(p)->setParameter(&link);
  lumo(p)->setParameter(&aniso);
  lumo(p)->renderBegin(&r);
  lumo(p)->frameBegin(&r);
  BSDFSampler *s = bsdf(p)->newBSDF(t.rc, 0);
  ASSERT_NE(s, nullptr);
  // The casts are unchecked and rely on the Ward plug-in's pooled object also being a BlinnBSDF.
  auto *b = static_cast<BlinnBSDF *>(static_cast<ReflectiveBRDFSampler *>(s->getBRDF(BSDFSideFront)));
  EXPECT_EQ(b->uvwgen, static_cast<LUtils::UVWGenInterface *>(&gen));
  // u points along world y and is stretched to 1 / (1 - 0.5) = 2. v points along world -x and
  // shrinks to 1 - 0.5 = 0.5, hence the minus sign in the next check.
  EXPECT_NEAR(b->u.y, 2.0f, 1e-5f);
  EXPECT_NEAR(b->v.x, -0.5f, 1e-5f);
  bsdf(p)->deleteBSDF(t.rc, s);
  lumo(p)->renderEnd(&r);
}

TEST_F(BRDFLibraryTest, TheReflectionLayerReadsItsTransparencyAsTheReflectionAmount) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 30.0f);
  Plugin *p = make("BRDFReflection");
  DefColorParam colour("color", Color(0.8f)), amount("transparency", Color(0.25f));
  DefColorParam texture("color_tex", Color(0.5f));
  DefRealParam gloss("reflectionGlossiness", 0.5);
  DefIntParam type("shaderType", 2);
  // The list type is spelled out because the elements point to different parameter classes and the
  // compiler could not deduce a common one.
  for (LumoPluginParameter *v : std::initializer_list<LumoPluginParameter *>{&colour, &amount, &gloss, &type})
    lumo(p)->setParameter(v);
  lumo(p)->renderBegin(&r);
  // Goes through frameBegin on each call, within a single renderBegin, so options and parameters
  // changed between calls are seen. It returns a copy because the pooled object may be reused once
  // it is given back.
  auto model = [&]() {
    lumo(p)->frameBegin(&r);
    BSDFSampler *s = bsdf(p)->newBSDF(t.rc, 0);
    EXPECT_NE(s, nullptr);
    ReflectionBRDF copy =
        *static_cast<ReflectionBRDF *>(static_cast<ReflectiveBRDFSampler *>(s->getBRDF(BSDFSideFront)));
    bsdf(p)->deleteBSDF(t.rc, s);
    return copy;
  };
  ReflectionBRDF m = model();
  EXPECT_EQ(m.shaderType, 2);
  // The filter is colour times amount, 0.8 * 0.25 = 0.2, and what is not reflected passes through:
  // the transparency is 1 - 0.25 = 0.75.
  EXPECT_NEAR(m.reflectionFilter.r, 0.8f * 0.25f, 1e-6f);
  EXPECT_EQ(m.getTransparency(t.rc), Color(0.75f));
  // Ward's parameter for glossiness 0.5 is (1 - 0.5)^2 = 0.25, so this also shows that shaderType
  // 2 chose the Ward conversion.
  EXPECT_NEAR(m.reflectionParam, 0.25f, 1e-6f);
  // Without glossy effects a mirror; without maps the colour texture is not read.
  r.sd.params.options.mtl_glossy = 0;
  lumo(p)->setParameter(&texture);
  // A parameter of -1 marks the mirror case, although the glossiness of 0.5 is still set.
  EXPECT_EQ(model().reflectionParam, -1.0f);
  EXPECT_NEAR(model().reflectionFilter.r, 0.5f * 0.25f, 1e-6f);
  r.sd.params.options.mtl_doMaps = 0;
  EXPECT_NEAR(model().reflectionFilter.r, 0.8f * 0.25f, 1e-6f);
  lumo(p)->renderEnd(&r);
}

TEST_F(BRDFLibraryTest, GlassTakesItsIorFromTheFloatTexture) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 30.0f);
  for (const char *name : {"BRDFGlass", "BRDFGlassGlossy"}) {
    SCOPED_TRACE(name);
    Plugin *p = make(name);
    DefRealParam iorTex("ior_tex", 1.25), mult("ior_tex_mult", 2.0);
    lumo(p)->setParameter(&iorTex);
    lumo(p)->setParameter(&mult);
    lumo(p)->renderBegin(&r);
    lumo(p)->frameBegin(&r);
    BSDFSampler *s = bsdf(p)->newBSDF(t.rc, 0);
    ASSERT_NE(s, nullptr);
    auto *g = static_cast<GlassBRDFBase *>(s->getBRDF(BSDFSideFront));
    // Texture value times multiplier, 1.25 * 2 = 2.5, takes the place of the default 1.55.
    EXPECT_FLOAT_EQ(g->ior, 2.5f);
    // One object serves both sides, unlike the diffuse type, which answers for one side of the hit
    // when flags is 0.
    EXPECT_EQ(s->getBRDF(BSDFSideBack), s->getBRDF(BSDFSideFront));
    bsdf(p)->deleteBSDF(t.rc, s);
    lumo(p)->renderEnd(&r);
  }
}

TEST_F(BRDFLibraryTest, TheRefractionLayerProvidesOneFogPerManager) {
  // Loaded in this test alone, because the refraction layer takes its fog plug-in from the manager
  // and the fixture does not load that library.
  ASSERT_NE(manager->loadLibrary(LumoTest::inBuild(VOLUME_FOG_LIBRARY).c_str(), &host, nullptr), nullptr);
  Plugin *p = make("BRDFRefraction");
  ASSERT_NE(p, nullptr);
  // The descriptor names only the BSDF interfaces; the plug-in answers the
  // volume provider too, by all 64 bits.
  EXPECT_EQ(desc("BRDFRefraction")->supportsInterface(EXT_KEL_VOLUME_PROVIDER), 0);
  auto *provider = static_cast<KelVolumeProviderInterface *>(p->newInterface(0x2EC72C18D2ull));
  ASSERT_NE(provider, nullptr);
  // The low 32 bits of the id above are not enough to get the interface.
  EXPECT_EQ(p->newInterface(0xC72C18D2ull), nullptr);
  EXPECT_STREQ(provider->getInterfaceName(), "EXT_KEL_VOLUME_PROVIDER");
  EXPECT_EQ(provider->getPlugin(), static_cast<PluginBase *>(p));
  EXPECT_TRUE(provider->hasVolume());
  // Before a renderBegin that found scene access: no fog.
  EXPECT_EQ(provider->getVolumePlugin(), nullptr);
  // This renderer carries no scene access, so even a proper renderBegin leaves the layer without a
  // fog.
  TestRenderer bare(1);
  lumo(p)->renderBegin(&bare);
  EXPECT_EQ(provider->getVolumePlugin(), nullptr);
  lumo(p)->renderEnd(&bare);

  DefColorParam fogColour("fog_color", Color(0.25f, 0.5f, 0.75f));
  DefRealParam fogMult("fog_color_mult", 2.0);
  lumo(p)->setParameter(&fogColour);
  lumo(p)->setParameter(&fogMult);
  LumoScene scene(manager, nullptr);
  // Gives the plug-in a way from the renderer's sequence data to the scene and its manager. It is
  // a local object that belongs to no plug-in, hence the null answer.
  struct Access : LumoRendererSceneAccess {
    using LumoRendererSceneAccess::LumoRendererSceneAccess;
    PluginBase *getPlugin() override { return nullptr; }
  } access(&scene);
  TestRenderer r(1);
  ASSERT_TRUE(r.sd.addInterface(&access, 0));
  int countAfterFirst = -1;
  PluginBase *first = nullptr;
  // Repeats the whole render to show that the fog is kept and reused: a new one per render would
  // change the pointer or raise the plug-in count.
  for (int render = 0; render < 10; ++render) {
    lumo(p)->renderBegin(&r);
    PluginBase *fog = provider->getVolumePlugin();
    ASSERT_NE(fog, nullptr);
    EXPECT_NE(fog->newInterface(EXT_VOLUMETRIC), nullptr);
    auto *fogParams = static_cast<LumoPluginInterface *>(fog->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_NE(fogParams, nullptr);
    // The layer's fog_color, fog_color_mult and ior arrive in the fog under the names color,
    // color_mult and ior. The ior was not set here, so its default of 1.55 is passed on.
    EXPECT_EQ(fogParams->getParameter("color")->getColor(0, 0.0), Color(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(fogParams->getParameter("color_mult")->getFloat(0, 0.0), 2.0f);
    EXPECT_EQ(fogParams->getParameter("ior")->getFloat(0, 0.0), 1.55f);
    // The count is taken after the first request, since that request may itself create the fog.
    // Later renders are measured against it.
    if (render == 0) {
      first = fog;
      countAfterFirst = pluginCount(manager);
    }
    EXPECT_EQ(fog, first);
    EXPECT_EQ(pluginCount(manager), countAfterFirst) << render;
    lumo(p)->renderEnd(&r);
  }
  r.sd.removeInterface(&access);
}

TEST_F(BRDFLibraryTest, TheRefractionLayersModes) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 30.0f);
  Plugin *p = make("BRDFRefraction");
  lumo(p)->renderBegin(&r);
  // Copies the model for the later checks, but asks the pooled original for a child ray before
  // giving it back. A child must exist exactly when translucency is off.
  auto model = [&](const char *what) {
    SCOPED_TRACE(what);
    lumo(p)->frameBegin(&r);
    BSDFSampler *s = bsdf(p)->newBSDF(t.rc, 0);
    EXPECT_NE(s, nullptr);
    auto *m = static_cast<RefractionBRDF *>(static_cast<GlassBRDFBase *>(s->getBRDF(BSDFSideFront)));
    RefractionBRDF copy = *m;
    int id = 0;
    LumoContext *child = m->getNewContext(t.rc, id, 0);
    EXPECT_EQ(child != nullptr, !copy.translucencyOn);
    bsdf(p)->deleteBSDF(t.rc, s);
    return copy;
  };
  // Frosted by default: two dimensions, sampled.
  RefractionBRDF m = model("default");
  EXPECT_EQ(m.getChildDimensions(), 2);
  EXPECT_EQ(m.getNumSamples(t.rc, 0), 64);
  // Without glossy effects clear glass: one dimension, no samples.
  r.sd.params.options.mtl_glossy = 0;
  m = model("no glossy effects");
  EXPECT_EQ(m.getChildDimensions(), 1);
  EXPECT_EQ(m.getNumSamples(t.rc, 0), 0);
  r.sd.params.options.mtl_glossy = 1;
  // Translucency on a front-side hit: no child, no direct light, opaque.
  DefBoolParam on("translucency_on", 1);
  lumo(p)->setParameter(&on);
  m = model("translucency");
  Color light(1.0f), orig(1.0f);
  // The light goes in as 1 and is set to 0 through its reference, so the caller sees no direct
  // light as well as a black result.
  EXPECT_EQ(m.eval(t.rc, Vector(0, 0, 1), light, orig, 1e18f, 3), Color(0.0f));
  EXPECT_EQ(light, Color(0.0f));
  EXPECT_EQ(m.getTransparency(t.rc), Color(0.0f));
  EXPECT_EQ(m.getOpacity(t.rc, 0), Color(1.0f));
  lumo(p)->renderEnd(&r);
}

TEST_F(BRDFLibraryTest, SubsurfaceColourFollowsTheLinearWorkflowsGamma) {
  TestRenderer r(1);
  ThreadContext t(0);
  t.rc.sequenceData = &r.sd;
  setPlaneHit(t.rc, 0.0f);
  Plugin *p = make("BRDFSSS");
  DefColorParam colour("color", Color(0.5f, 0.25f, 2.0f));
  lumo(p)->setParameter(&colour);
  lumo(p)->renderBegin(&r);
  auto colourOf = [&]() {
    lumo(p)->frameBegin(&r);
    BSDFSampler *s = bsdf(p)->newBSDF(t.rc, 0);
    EXPECT_NE(s, nullptr);
    // Copies the colour out before the sampler returns to the pool.
    const Color c = static_cast<SSSBRDF *>(s->getBRDF(BSDFSideFront))->color;
    bsdf(p)->deleteBSDF(t.rc, s);
    return c;
  };
  // Clamped to [0, 1] after the gamma.
  EXPECT_EQ(colourOf(), Color(0.5f, 0.25f, 1.0f));
  r.sd.params.color_mapping.gamma = 2.2f;
  // A gamma of 2.2 alone changes nothing. It counts only once linearWorkflow is switched on below.
  EXPECT_EQ(colourOf(), Color(0.5f, 0.25f, 1.0f));
  r.sd.params.color_mapping.linearWorkflow = 1;
  const Color c = colourOf();
  // Red becomes 0.5^2.2, about 0.218, and green 0.25^2.2, about 0.047. Blue would be 2^2.2, about
  // 4.6, and is clamped to exactly 1.
  EXPECT_NEAR(c.r, std::pow(0.5f, 2.2f), 1e-6f);
  EXPECT_NEAR(c.g, std::pow(0.25f, 2.2f), 1e-6f);
  EXPECT_EQ(c.b, 1.0f);
  lumo(p)->renderEnd(&r);
}

} // namespace
