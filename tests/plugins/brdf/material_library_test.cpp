// The material libraries as the plug-in manager loads them (MtlTormak,
// MtlBump, MtlDoubleSided, MtlRoundEdges): what their samplers do to the
// context, the environment overrides, object exclusion, volumes and
// displacement MtlTormak answers, and the material-ID channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lumo/fragment_manager.h"
#include "lumo/lumo_scene.h"
#include "lumo/render_channel.h"
#include "lumo/sdk.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "lumo/shading/volume.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/mesh_render_fixture.h"
#include "tests/support/null_fragment.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;
using namespace brdftest;

namespace {

// A material that shades one side only: the cosine to the viewer on a front
// hit, black on a back hit; it keeps the context it was shaded with.
class OneSidedMaterial : public PluginBase, public MaterialInterface, public BSDFInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MATERIAL) return static_cast<MaterialInterface *>(this);
    // With withBSDF off the object still answers as a material but offers no BSDF, which forces a
    // wrapping material to go through shade() instead.
    if (id == EXT_BSDF && withBSDF) return static_cast<BSDFInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  void shade(LumoContext &rc) override {
    // The copy is taken before the result is written. Wrapping materials restore the context once
    // the base has shaded, so this copy is the only place where a test can see the normals and
    // side flags the base was given.
    seen = rc;
    ++shaded;
    // For a front hit seen at 30 degrees the cosine is 0.866 and the colour (0.866, 0.433, 0.25).
    // The colour thus follows the normal, and a wrong normal shows in the result as well as in the
    // copy.
    const float c = dotf(rc.normal, -rc.unitDirection);
    rc.resultColor() = rc.backSide ? Color(0.0f) : Color(c, c * 0.5f, 0.25f);
  }
  // The offset marks a forwarded query: asking a wrapper for 3 gives 13 if it passes the question
  // on to this base, and something else if it answers for itself.
  int queryInt(int i) override { return 10 + i; }
  BSDFSampler *newBSDF(LumoContext &, int) override { return nullptr; }
  void deleteBSDF(LumoContext &, BSDFSampler *) override {}
  LumoContext seen;
  int shaded = 0;
  bool withBSDF = true;
};

// The overridable environment and the exclusion host of a sequence.
struct Overridable : EnvironmentOverridableInterface {
  PluginBase *getPlugin() override { return nullptr; }
  // A null stack counts as depth zero, so a test can ask for the depth of a context on which
  // nothing has been pushed.
  size_t depth(const LumoContext &rc) { return stackOf(rc) ? stackOf(rc)->size() : 0; }
};
struct ExclusionHost : ObjectExclusionHostInterface {
  PluginBase *getPlugin() override { return nullptr; }
};
struct SequenceEnvironment : TmkLumoCore::KelSequenceDataEnvironment {};
struct SceneAccess : LumoRendererSceneAccess {
  using LumoRendererSceneAccess::LumoRendererSceneAccess;
  PluginBase *getPlugin() override { return nullptr; }
};

// The material-ID value a sample writes.
class RecordingFragment : public NullFragment {
public:
  // Copies the bytes of a whole Color, so the caller's pointer must lead to one for this kind;
  // values of other kinds are dropped.
  void setValue(int kind, const void *value) override {
    if (kind == aliasMaterialID) std::memcpy(&materialID, value, sizeof materialID);
  }
  // Hands out the same storage that setValue fills, so the material ID is seen whichever of the
  // two ways it is written.
  void *valuePointer(int kind) override { return kind == aliasMaterialID ? &materialID : nullptr; }
  // Negative until something is written, which lets a test tell "not yet written" from a black ID.
  Color materialID{-1.0f};
};

// A stand-in for the combined volume: accepts a "volumes" list.
class VolumeMultiStandIn : public LumoPlugin, public VolumetricInterface {
public:
  explicit VolumeMultiStandIn(LumoPluginDesc *d) : LumoPlugin(d) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_VOLUMETRIC) return static_cast<VolumetricInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  // Refuses a null parameter and names other than "volumes" by returning 0. Of the list only the
  // length at time 0 is kept, not the pointer, so reading entries later does not depend on the
  // list being alive.
  int setParameter(LumoPluginParameter *p) override {
    if (!p || std::strcmp(p->getName(), "volumes") != 0) return 0;
    entries = p->getCount(0.0);
    return 1;
  }
  void shade(LumoContext &) override {}
  // Stays at -1 until a list arrives, so an empty list (0) differs from none at all.
  int entries = -1;
};
class VolumeMultiDesc : public LumoPluginDesc {
public:
  uint64_t getPluginID() override { return 0x77F29A77; }
  Plugin *newPlugin(PluginHost *) override { return new VolumeMultiStandIn(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_VOLUMETRIC; }
  const char *getName() override { return "VolumeMulti"; }
};

class MaterialLibraryTest : public ::testing::Test {
protected:
  // Each test gets a manager of its own with the libraries loaded afresh. A failed assertion here
  // ends SetUp, and gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    manager = newDefaultPluginManager();
    for (const char *path : {MTL_TORMAK_LIBRARY, MTL_BUMP_LIBRARY, MTL_DOUBLE_SIDED_LIBRARY, MTL_ROUND_EDGES_LIBRARY,
                             BRDF_BUMP_LIBRARY, BRDF_DIFFUSE_LIBRARY, BRDF_REFRACTION_LIBRARY, VOLUME_FOG_LIBRARY})
      ASSERT_NE(manager->loadLibrary(LumoTest::inBuild(path).c_str(), &host, nullptr), nullptr) << path;
    manager->registerPluginDesc(&multiDesc, nullptr);
    r.sd.progress = &progress;
  }
  // The order matters: the services leave the sequence data first, then the plug-ins are deleted
  // while the libraries holding their code are still loaded, and the manager goes last. The
  // parameter values are members, so they are freed only after the plug-ins that were given them.
  // The loop also runs for tests that never added these services.
  void TearDown() override {
    for (PluginInterface *i : std::initializer_list<PluginInterface *>{&access, &overridable, &exclusion, &env})
      r.sd.removeInterface(i);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  Plugin *make(const char *type) { return manager->newPlugin(type, &host, 0); }
  LumoPluginInterface *lumo(Plugin *p) { return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)); }
  // Takes ownership of the value before handing over the raw pointer, and requires the plug-in to
  // accept it. The assertion leaves only this helper: a test goes on after a refused parameter but
  // is marked as failed.
  void set(Plugin *p, LumoPluginParameter *v) {
    values.emplace_back(v);
    ASSERT_EQ(lumo(p)->setParameter(v), 1) << v->getName();
  }
  // The sequence services the front end offers.
  void offerServices() {
    for (PluginInterface *i : std::initializer_list<PluginInterface *>{&access, &overridable, &exclusion, &env})
      ASSERT_TRUE(r.sd.addInterface(i, 0));
    // These two keep state of their own for the render, so they are begun here; call offerServices
    // before begin() on a material that is to use them.
    overridable.renderBegin(&r);
    exclusion.renderBegin(&r);
  }
  // Render before frame, mirrored by end(). Where a material has layers or a base plug-in, the
  // tests begin those first and the material after them.
  void begin(Plugin *p) {
    lumo(p)->renderBegin(&r);
    lumo(p)->frameBegin(&r);
  }
  void end(Plugin *p) {
    lumo(p)->frameEnd(&r);
    lumo(p)->renderEnd(&r);
  }
  static BSDFInterface *bsdfOf(Plugin *p) { return static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF)); }
  static MaterialInterface *mtlOf(Plugin *p) { return static_cast<MaterialInterface *>(p->newInterface(EXT_MATERIAL)); }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  VolumeMultiDesc multiDesc;
  LumoTest::FakeRenderer r{1};
  RecordingProgress progress;
  // Holds no plug-in manager. The tests in which a material has to create a combined volume bring
  // a scene of their own that has one.
  LumoScene scene{nullptr, nullptr};
  SceneAccess access{&scene};
  Overridable overridable;
  ExclusionHost exclusion;
  SequenceEnvironment env;
  // Owns what set() hands out, until the fixture itself is destroyed after TearDown.
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
};

TEST_F(MaterialLibraryTest, TheIntegrationMaterialsWarningsWithoutTheFrontEndsServices) {
  Plugin *m = make("MtlTormak");
  ASSERT_NE(m, nullptr);
  // Without scene access nothing of renderBegin runs past the lookup.
  begin(m);
  end(m);
  EXPECT_TRUE(progress.messages.empty());
  // Adds scene access alone. The lookups after it now run and miss the other three services, which
  // gives one warning for each.
  ASSERT_TRUE(r.sd.addInterface(&access, 0));
  begin(m);
  end(m);
  r.sd.removeInterface(&access);
  std::vector<std::string> texts;
  for (const RecordedMessage &msg : progress.messages) {
    EXPECT_EQ(msg.level, 19998);
    texts.push_back(msg.text);
  }
  // Comparing the whole list fixes the wording, the order and the count: a repeated warning or a
  // fourth one fails as well.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "No overridable environment interface is present in sequence data - overriden environments "
                       "will not function as expected",
                       "No sequence environment is present - overriden environments will not function as expected",
                       "[MtlObjectExclusion::frameBegin] - Unable to acquire EXT_OBJECT_EXCLUSION_HOST - per-object "
                       "reflection/refraction ignoring will not be available"}));
  EXPECT_EQ(mtlOf(m)->queryInt(7), 0);
  LumoParameterListDesc *d = static_cast<LumoPluginDesc *>(manager->findPluginDescByName("MtlTormak"))->getParamDesc();
  // Stays null if the descriptor has no parameter of that name, which the assertion below catches
  // before the default is read.
  LumoPluginParameter *water = nullptr;
  for (int i = 0; i < d->getNumParams(); ++i)
    if (std::string(d->getParamName(i)) == "displace_water_level") water = d->getParamDefault(i);
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->getFloat(0, 0.0), 1e30f);
}

TEST_F(MaterialLibraryTest, ARenderWithoutSceneAccessKeepsNoServiceOfTheLastOne) {
  offerServices();
  Plugin *m = make("MtlTormak");
  begin(m);
  end(m);
  // Only scene access is withdrawn; the override stack and the exclusion host stay in the sequence
  // data. A material that kept its pointers from the first render would still push onto the stack,
  // and the depth below would be 1 instead of 0.
  r.sd.removeInterface(&access);
  begin(m);
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  BSDFSampler *s = bsdfOf(m)->newBSDF(t.rc, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(overridable.depth(t.rc), 0u);
  bsdfOf(m)->deleteBSDF(t.rc, s);
  end(m);
  // Neither render warns: the first finds all its services, and the second stops at the missing
  // scene access before it looks for the others.
  EXPECT_TRUE(progress.messages.empty());
}

TEST_F(MaterialLibraryTest, SamplersAreRefusedToCameraRaysOrShadowRaysAsAsked) {
  struct Case {
    const char *param;
    int value, rayLevel, rayFlags;
    bool sampler;
  };
  // Each row changes one parameter on a new material. A level 0 ray is refused when the material
  // is visible to secondary rays only, and a shadow ray when it casts no shadow; the remaining
  // rows show that the same switches let other rays through, and that a shadow ray gets a sampler
  // when shadows are on.
  for (const Case &c : std::vector<Case>{{"only_visible_in_secondary", 1, 0, 0, false},
                                         {"only_visible_in_secondary", 1, 1, LumoContext::flagReflection, true},
                                         {"cast_shadow", 0, 1, LumoContext::flagShadow, false},
                                         {"cast_shadow", 0, 0, 0, true},
                                         {"cast_shadow", 1, 1, LumoContext::flagShadow, true}}) {
    Plugin *m = make("MtlTormak");
    set(m, new DefIntParam(c.param, c.value));
    begin(m);
    ThreadContext t(0);
    setPlaneHit(t.rc, 0.0f);
    t.rc.rayLevel = c.rayLevel;
    t.rc.rayFlags = c.rayFlags;
    BSDFSampler *s = bsdfOf(m)->newBSDF(t.rc, 0);
    EXPECT_EQ(s != nullptr, c.sampler) << c.param << " " << c.value << " " << c.rayLevel;
    // Reached with a null sampler in the refused cases too, so deleteBSDF has to accept null.
    bsdfOf(m)->deleteBSDF(t.rc, s);
    end(m);
  }
}

TEST_F(MaterialLibraryTest, NestedMaterialsStackTheirOverridesAndANullDeleteLeavesTheStack) {
  offerServices();
  Plugin *outer = make("MtlTormak");
  Plugin *inner = make("MtlTormak");
  begin(outer);
  begin(inner);
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  // Both samplers are made on one context, as when one material is evaluated inside another. The
  // stack grows with each newBSDF, so they must be deleted in the opposite order, inner before
  // outer.
  BSDFSampler *a = bsdfOf(outer)->newBSDF(t.rc, 0);
  BSDFSampler *b = bsdfOf(inner)->newBSDF(t.rc, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(overridable.depth(t.rc), 2u);
  EXPECT_EQ(overridable.top(t.rc),
            static_cast<EnvironmentOverrideInterface *>(inner->newInterface(EXT_ENVIRONMENT_OVERRIDE)));
  // A refused sampler is handed back as null and had pushed nothing. Popping for it would take off
  // the inner material's entry and leave depth 1.
  bsdfOf(inner)->deleteBSDF(t.rc, nullptr);
  EXPECT_EQ(overridable.depth(t.rc), 2u);
  // While a sampler is alive the exclusion host can find a material for this context; after the
  // last delete the lookup gives null again.
  EXPECT_NE(exclusion.lookup(t.rc), nullptr);
  bsdfOf(inner)->deleteBSDF(t.rc, b);
  // With the inner entry popped the outer material is on top again, so rays traced from here on
  // see the outer overrides.
  EXPECT_EQ(overridable.top(t.rc),
            static_cast<EnvironmentOverrideInterface *>(outer->newInterface(EXT_ENVIRONMENT_OVERRIDE)));
  bsdfOf(outer)->deleteBSDF(t.rc, a);
  EXPECT_EQ(overridable.depth(t.rc), 0u);
  EXPECT_EQ(exclusion.lookup(t.rc), nullptr);
  end(inner);
  end(outer);
}

TEST_F(MaterialLibraryTest, ABackgroundOverrideFillsTheReflectionAndRefractionSlotsLeftUnset) {
  offerServices();
  // Green appears in no parameter of the material, so a green answer can only come from the
  // sequence's own GI slot.
  env.slots[SequenceDataBgMap::GI].color = Color(0.0f, 1.0f, 0.0f);
  Plugin *m = make("MtlTormak");
  set(m, new DefIntParam("override_bg", 1));
  set(m, new DefColorParam("bg_color", Color(1.0f, 0.0f, 0.0f)));
  set(m, new DefIntParam("override_refract", 1));
  set(m, new DefColorParam("refract_color", Color(0.0f, 0.0f, 1.0f)));
  begin(m);
  auto *o = static_cast<EnvironmentOverrideInterface *>(m->newInterface(EXT_ENVIRONMENT_OVERRIDE));
  ASSERT_NE(o, nullptr);
  struct Case {
    int flags, answer;
    Color colour;
  };
  // The switch the first frame turns on for the reflection slot is the
  // parameter's again at the next: the second frame fills the slot alike.
  for (int frame = 0; frame < 2; ++frame) {
    // Starts a new frame within the same render: renderBegin is not called again, so whatever the
    // first frame changed in the material has to be set back by the frame calls themselves.
    if (frame) {
      lumo(m)->frameEnd(&r);
      lumo(m)->frameBegin(&r);
    }
    // Camera rays see the red background. Reflection has no override of its own and takes the red
    // too, while refraction keeps its own blue. In the last row the GI flag decides over the
    // reflection flag, and the material answers 0.
    for (const Case &c : std::vector<Case>{{0, 1, Color(1, 0, 0)},
                                           {LumoContext::flagReflection, 1, Color(1, 0, 0)},
                                           {LumoContext::flagRefraction, 1, Color(0, 0, 1)},
                                           // The GI slot is the sequence's own, not overridden.
                                           {LumoContext::flagGI | LumoContext::flagReflection, 0, Color(-1.0f)}}) {
      LumoContext rc;
      rc.rayFlags = c.flags;
      // The last row expects this value back, so an override that answers 0 must also leave the
      // output colour alone.
      Color out(-1.0f);
      EXPECT_EQ(o->getOverrideEnvironment(rc, out), c.answer) << c.flags << " frame " << frame;
      EXPECT_EQ(out, c.colour) << c.flags << " frame " << frame;
    }
  }
  LumoContext gi;
  gi.rayFlags = LumoContext::flagGI;
  // Asked to compute the environment itself, the material falls back to the sequence's slot for a
  // GI ray and returns its green.
  EXPECT_EQ(o->computeEnvironment(gi), Color(0.0f, 1.0f, 0.0f));
  end(m);
}

TEST_F(MaterialLibraryTest, IgnoringObjectsHidesEveryOtherObjectFromReflectionsAndRefractions) {
  Plugin *m = make("MtlTormak");
  set(m, new DefIntParam("ignore_objects", 1));
  set(m, new DefIntParam("short_circuit", 1));
  begin(m);
  auto *x = static_cast<ObjectExclusionInterface *>(m->newInterface(EXT_OBJECT_EXCLUSION));
  ASSERT_NE(x, nullptr);
  LumoContext parent;
  // The ray starts on object 7, so 7 counts as the material's own object and 9 as another one.
  parent.hitObjectId = 7;
  struct Case {
    int flags;
    bool withParent;
    int object;
    bool excluded, skipped;
  };
  // A reflection ray towards 9 is excluded and need not be traced at all. A refraction ray is
  // excluded from 9 too but still has to be traced, since it may meet its own object 7, which is
  // not excluded. GI rays and rays without a parent are left alone.
  for (const Case &c : std::vector<Case>{{LumoContext::flagReflection, true, 9, true, true},
                                         {LumoContext::flagRefraction, true, 9, true, false},
                                         {LumoContext::flagRefraction, true, 7, false, false},
                                         {LumoContext::flagGI, true, 9, false, false},
                                         {LumoContext::flagReflection, false, 9, false, false}}) {
    LumoContext rc;
    rc.rayFlags = c.flags;
    rc.parent = c.withParent ? &parent : nullptr;
    EXPECT_EQ(x->isExcluded(rc, c.object), c.excluded) << c.flags << " " << c.object;
    // skipTrace is asked before a hit is known and so takes no object; its answer has to hold for
    // whatever the ray would have met.
    EXPECT_EQ(x->skipTrace(rc), c.skipped) << c.flags;
  }
  LumoContext hit;
  // An excluded hit is shaded as if nothing were there: fully transparent, with no alpha.
  x->shadeExcluded(hit, 9);
  EXPECT_EQ(hit.resultTransparency(), Color(1.0f));
  EXPECT_EQ(hit.resultAlpha(), Color(0.0f));
  end(m);
  // Off: nothing is excluded.
  Plugin *plain = make("MtlTormak");
  begin(plain);
  // Uses the first row's ray, a reflection with a parent towards object 9, so the settings of the
  // material are all that differs.
  auto *y = static_cast<ObjectExclusionInterface *>(plain->newInterface(EXT_OBJECT_EXCLUSION));
  LumoContext rc;
  rc.rayFlags = LumoContext::flagReflection;
  rc.parent = &parent;
  EXPECT_FALSE(y->isExcluded(rc, 9));
  EXPECT_FALSE(y->skipTrace(rc));
  end(plain);
}

TEST_F(MaterialLibraryTest, AlphaScalesTheAlphaAndTheMaterialIDGoesToItsChannel) {
  Plugin *diffuse = make("BRDFDiffuse");
  Plugin *m = make("MtlTormak");
  auto *list = new DefPluginListParam("brdfs");
  list->addPlugin(diffuse);
  set(m, list);
  set(m, new DefFloatParam("alpha", 0.5f));
  set(m, new DefColorParam("material_id_color", Color(0.25f, 0.5f, 0.75f)));
  // The test stands in for the renderer here: the layer is begun by hand before the material that
  // holds it, and ended after it.
  lumo(diffuse)->renderBegin(&r);
  lumo(diffuse)->frameBegin(&r);
  begin(m);
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  RecordingFragment fragment;
  // The material ID is written through the context's fragment, so it has to be attached before the
  // sampler is made and must live until the sampler is deleted.
  t.rc.gbufferFragment = &fragment;
  BSDFSampler *s = bsdfOf(m)->newBSDF(t.rc, 0);
  ASSERT_NE(s, nullptr);
  s->getBRDF(BSDFSideFront)->traceForward(t.rc, 0);
  // The diffuse layer is opaque, with alpha 1 and alpha transparency 0; multiplied by 0.5 they
  // give 0.5 and 0.
  EXPECT_EQ(t.rc.resultAlpha(), Color(0.5f));
  EXPECT_EQ(t.rc.resultAlphaTransparency(), Color(0.0f));
  // Tracing alone has not written the ID. It appears with deleteBSDF, so a caller that reads the
  // channel earlier gets the old value.
  EXPECT_EQ(fragment.materialID, Color(-1.0f));
  bsdfOf(m)->deleteBSDF(t.rc, s);
  EXPECT_EQ(fragment.materialID, Color(0.25f, 0.5f, 0.75f));
  end(m);
  // A null entry is a white layer: all of the alpha transparency, halved.
  Plugin *clear = make("MtlTormak");
  auto *empty = new DefPluginListParam("brdfs");
  empty->addPlugin(nullptr);
  set(clear, empty);
  set(clear, new DefFloatParam("alpha", 0.5f));
  begin(clear);
  BSDFSampler *c = bsdfOf(clear)->newBSDF(t.rc, 0);
  ASSERT_NE(c, nullptr);
  // The transparency of the BSDF itself is not scaled by alpha: it stays at 1 while the alpha
  // transparency traced below is halved to 0.5.
  EXPECT_EQ(c->getBSDFTransparency(t.rc), Color(1.0f));
  c->getBRDF(BSDFSideFront)->traceForward(t.rc, 0);
  EXPECT_EQ(t.rc.resultAlpha(), Color(0.0f));
  EXPECT_EQ(t.rc.resultAlphaTransparency(), Color(0.5f));
  bsdfOf(clear)->deleteBSDF(t.rc, c);
  end(clear);
  lumo(diffuse)->frameEnd(&r);
  lumo(diffuse)->renderEnd(&r);
}

TEST_F(MaterialLibraryTest, VolumesOfTheLayersAreOneEntryOrOneCombinedVolumePerManager) {
  offerServices();
  // This scene carries the plug-in manager, through which the material can create the combined
  // volume. It replaces the fixture's scene access for the length of the test.
  LumoScene withManager(manager, nullptr);
  SceneAccess managed(&withManager);
  r.sd.removeInterface(&access);
  ASSERT_TRUE(r.sd.addInterface(&managed, 0));
  Plugin *glassA = make("BRDFRefraction");
  Plugin *glassB = make("BRDFRefraction");
  struct Case {
    std::vector<Plugin *> layers;
    bool disable;
    bool has;
  };
  // No layers give no volume, one layer gives that layer's own fog, and two give a combined
  // volume. The last row disables the fog of the same two layers, and hasVolume then says no.
  for (const Case &c : std::vector<Case>{{{}, false, false},
                                         {{glassA}, false, true},
                                         {{glassA, glassB}, false, true},
                                         {{glassA, glassB}, true, false}}) {
    Plugin *m = make("MtlTormak");
    auto *list = new DefPluginListParam("brdfs");
    for (Plugin *p : c.layers) list->addPlugin(p);
    set(m, list);
    set(m, new DefIntParam("disable_volume_fog", c.disable ? 1 : 0));
    auto *v = static_cast<KelVolumeProviderInterface *>(m->newInterface(EXT_KEL_VOLUME_PROVIDER));
    ASSERT_NE(v, nullptr);
    // The count of plug-ins after the first render, with which the later renders are compared.
    int held = -1;
    PluginBase *first = nullptr;
    for (int render = 0; render < 3; ++render) {
      // The layers are begun before the material, because the material collects their volumes when
      // it begins.
      for (Plugin *p : c.layers) lumo(p)->renderBegin(&r);
      begin(m);
      EXPECT_EQ(v->hasVolume(), c.has) << c.layers.size();
      PluginBase *vol = v->getVolumePlugin();
      if (c.layers.empty()) {
        EXPECT_EQ(vol, nullptr);
      }
      if (c.layers.size() == 1) {
        EXPECT_STREQ(static_cast<Plugin *>(vol)->getPluginDesc()->getName(), "VolumeFog");
      }
      // Also runs for the row with the fog disabled: there hasVolume answers false, yet
      // getVolumePlugin still returns the combined volume. Callers have to ask hasVolume first.
      if (c.layers.size() == 2) {
        auto *multi = dynamic_cast<VolumeMultiStandIn *>(vol);
        ASSERT_NE(multi, nullptr);
        EXPECT_EQ(multi->entries, 2);
      }
      // The first render sets the reference. The second and third must return the same plug-in and
      // leave the count as it was, so the combined volume is made once and reused, not added anew
      // with each render.
      if (render == 0) {
        first = vol;
        held = pluginCount(manager);
      }
      EXPECT_EQ(vol, first);
      EXPECT_EQ(pluginCount(manager), held);
      end(m);
      for (Plugin *p : c.layers) lumo(p)->renderEnd(&r);
    }
  }
  // managed is a local object, so it has to leave the sequence data before the test returns.
  r.sd.removeInterface(&managed);
  ASSERT_TRUE(r.sd.addInterface(&access, 0));
}

// The combined volume holds the material's list of volumes: deleting the
// material deletes it too, so nothing is left reading the freed list.
TEST_F(MaterialLibraryTest, ADeletedMaterialTakesItsCombinedVolumeAlong) {
  LumoScene withManager(manager, nullptr);
  SceneAccess managed(&withManager);
  ASSERT_TRUE(r.sd.addInterface(&managed, 0));
  Plugin *glassA = make("BRDFRefraction");
  Plugin *glassB = make("BRDFRefraction");
  Plugin *m = make("MtlTormak");
  auto *list = new DefPluginListParam("brdfs");
  list->addPlugin(glassA);
  list->addPlugin(glassB);
  set(m, list);
  const auto combined = [&]() {
    struct Count : EnumPluginCallback {
      int call(Plugin *p) override {
        n += dynamic_cast<VolumeMultiStandIn *>(p) ? 1 : 0;
        return 1;
      }
      int n = 0;
    } c;
    manager->enumPlugins(&c);
    return c.n;
  };
  for (Plugin *p : {glassA, glassB}) lumo(p)->renderBegin(&r);
  begin(m);
  auto *v = static_cast<KelVolumeProviderInterface *>(m->newInterface(EXT_KEL_VOLUME_PROVIDER));
  ASSERT_NE(v->getVolumePlugin(), nullptr);
  // The material is ended but not deleted, and the combined volume is still there: its life
  // follows the material, not the render.
  end(m);
  EXPECT_EQ(combined(), 1);
  // After this both m and the provider pointer v are dangling, so the rest of the test asks only
  // the manager.
  manager->deletePlugin(m);
  EXPECT_EQ(combined(), 0);
  for (Plugin *p : {glassA, glassB}) lumo(p)->renderEnd(&r);
  r.sd.removeInterface(&managed);
}

// A normal map in world space over BRDFDiffuse: the deprecated bump_tex
// wins over bump_tex_color; (0.5, 0.5, 1) is the normal (0, 0, 1) and
// (0.8, 0.5, 0.9) the normal (0.6, 0, 0.8).
TEST_F(MaterialLibraryTest, TheDeprecatedBumpTextureWinsOverTheColourOne) {
  DefColorParam up("up", Color(0.5f, 0.5f, 1.0f)), tilted("tilted", Color(0.8f, 0.5f, 0.9f));
  struct Case {
    bool colour, deprecated;
    Vector expected;
  };
  for (const Case &c : std::vector<Case>{
           {true, false, Vector(0, 0, 1)}, {false, true, Vector(0.6f, 0, 0.8f)}, {true, true, Vector(0.6f, 0, 0.8f)}}) {
    // New plug-ins for each row, so a texture set in one row cannot linger in the next.
    Plugin *diffuse = make("BRDFDiffuse");
    Plugin *b = make("BRDFBump");
    set(b, new DefPluginParam("base_brdf", diffuse));
    set(b, new DefIntParam("map_type", 4));
    // The third row sets both textures. They give different normals, so the result tells which one
    // was read: z is 1 for the colour texture and 0.8 for the deprecated one.
    if (c.colour) set(b, new DefPluginParam("bump_tex_color", &up));
    if (c.deprecated) set(b, new DefPluginParam("bump_tex", &tilted));
    begin(diffuse);
    begin(b);
    ThreadContext t(0);
    setPlaneHit(t.rc, 0.0f);
    BSDFSampler *s = bsdfOf(b)->newBSDF(t.rc, 0);
    ASSERT_NE(s, nullptr);
    // The bumped normal is taken from the sampler; the plane's own normal in the context is not
    // what is compared.
    const Vector n = s->getBRDF(BSDFSideFront)->getDiffuseNormal(t.rc);
    EXPECT_NEAR(n.x, c.expected.x, 1e-6f) << c.colour << c.deprecated;
    EXPECT_NEAR(n.z, c.expected.z, 1e-6f) << c.colour << c.deprecated;
    bsdfOf(b)->deleteBSDF(t.rc, s);
    end(b);
    end(diffuse);
  }
}

// double_sided is registered and kept, and nothing reads it: a back-side
// hit gets the same layered sampler either way.
TEST_F(MaterialLibraryTest, DoubleSidedChangesNothingOfTheIntegrationMaterial) {
  std::vector<Vector> normals;
  std::vector<Color> transparencies;
  for (int doubleSided : {0, 1}) {
    Plugin *diffuse = make("BRDFDiffuse");
    Plugin *m = make("MtlTormak");
    auto *list = new DefPluginListParam("brdfs");
    list->addPlugin(diffuse);
    set(m, list);
    set(m, new DefIntParam("double_sided", doubleSided));
    begin(diffuse);
    begin(m);
    ThreadContext t(0);
    // A back-side hit at a slant, the case in which a double-sided switch would matter if it were
    // read.
    setPlaneHit(t.rc, 20.0f, true);
    BSDFSampler *s = bsdfOf(m)->newBSDF(t.rc, 0);
    ASSERT_NE(s, nullptr);
    BRDFSampler *brdf = s->getBRDF(BSDFSideBack);
    ASSERT_NE(brdf, nullptr);
    normals.push_back(brdf->getDiffuseNormal(t.rc));
    transparencies.push_back(s->getBSDFTransparency(t.rc));
    bsdfOf(m)->deleteBSDF(t.rc, s);
    end(m);
    end(diffuse);
  }
  // Exact comparison is meant: both runs do the same arithmetic on the same input. Index 0 is the
  // run with the switch off, index 1 the one with it on.
  EXPECT_EQ(normals[0], normals[1]);
  EXPECT_EQ(transparencies[0], transparencies[1]);
}

TEST_F(MaterialLibraryTest, DisplacementSettingsAreCopiedOut) {
  offerServices();
  // The parameter serves as a texture as well. It offers a float texture, so the settings are
  // expected to name it as floatTex and to leave colorTex null.
  DefFloatParam height("height", 0.5f);
  Plugin *m = make("MtlTormak");
  set(m, new DefIntParam("displace_on", 1));
  set(m, new DefPluginParam("displace_tex", &height));
  set(m, new DefFloatParam("displace_tex_mult", 2.0f));
  set(m, new DefIntParam("displace_max_subdivs", 12));
  begin(m);
  auto *d = static_cast<KelDisplacementProviderInterface *>(m->newInterface(EXT_KEL_DISPLACEMENT_PROVIDER));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isDisplacementOn());
  DisplacementSettings s;
  d->getDisplacementSettings(&s);
  EXPECT_EQ(s.colorTex, nullptr);
  EXPECT_EQ(s.floatTex, height.newInterface(EXT_TEXTURE_FLOAT));
  EXPECT_EQ(s.amount, 2.0f);
  EXPECT_EQ(s.maxSubdivs, 12);
  // From here on the values are ones the test did not set, so they are the material's defaults.
  EXPECT_EQ(s.waterLevel, 1e30f);
  EXPECT_EQ(s.edgeLength, 4.0f);
  EXPECT_EQ(s.useGlobals, 1);
  end(m);
}

TEST_F(MaterialLibraryTest, TheDoubleSidedMaterialShadesTheBackAsTheMirroredFront) {
  OneSidedMaterial base;
  Plugin *m = make("MtlDoubleSided");
  set(m, new DefPluginParam("base_mtl", &base));
  begin(m);
  // The base would answer 13, so the 0 shows that this material does not pass the query on.
  EXPECT_EQ(mtlOf(m)->queryInt(3), 0);
  ThreadContext front(0), back(0);
  setPlaneHit(front.rc, 30.0f);
  setPlaneHit(back.rc, 30.0f, true);
  // Set so that the test can see the flag cleared for the base and put back afterwards.
  back.rc.flipped = 1;
  mtlOf(m)->shade(front.rc);
  // A copy of the context before shading, to compare with once the material has restored it.
  const LumoContext before = back.rc;
  mtlOf(m)->shade(back.rc);
  // The base was shaded last for the back hit, so this is what it saw then: both flags cleared and
  // all three normals turned round, which makes the hit look like a front one.
  EXPECT_EQ(base.seen.backSide, 0);
  EXPECT_EQ(base.seen.flipped, 0);
  EXPECT_EQ(base.seen.normal, Vector(0, 0, -1));
  EXPECT_EQ(base.seen.gnormal, Vector(0, 0, -1));
  EXPECT_EQ(base.seen.diffuseNormal, Vector(0, 0, -1));
  EXPECT_EQ(back.rc.resultColor(), front.rc.resultColor());
  // The cosine of 30 degrees is 0.866. The bound rules out that the two colours agree only because
  // both are black.
  EXPECT_GT(front.rc.resultColor().r, 0.8f);
  // The context is bit for bit as it was.
  for (const auto &v : {std::make_pair(before.normal, back.rc.normal), std::make_pair(before.gnormal, back.rc.gnormal),
                        std::make_pair(before.diffuseNormal, back.rc.diffuseNormal)})
    EXPECT_EQ(std::memcmp(&v.first, &v.second, sizeof(Vector)), 0);
  // The normals above are compared by their bytes because == takes 0 and -0 as equal, and turning
  // a normal round and back could leave the sign of a zero changed. The flags are integers, so ==
  // is enough.
  EXPECT_EQ(back.rc.backSide, before.backSide);
  EXPECT_EQ(back.rc.flipped, before.flipped);
  // The one-sided material alone leaves the back black.
  ThreadContext alone(0);
  setPlaneHit(alone.rc, 30.0f, true);
  base.shade(alone.rc);
  EXPECT_EQ(alone.rc.resultColor(), Color(0.0f));
  end(m);
}

TEST_F(MaterialLibraryTest, RoundEdgesTurnTheNormalsTowardsTheRoundedEdgeAndRestoreThem) {
  OneSidedMaterial base;
  Plugin *m = make("MtlRoundEdges");
  DefFloatParam radius("radius", 0.1f);
  set(m, new DefPluginParam("base_mtl", &base));
  set(m, new DefPluginParam("radius", &radius));
  begin(m);
  // Unlike MtlDoubleSided, this material forwards the query, and the base answers 10 + 3.
  EXPECT_EQ(mtlOf(m)->queryInt(3), 13);
  const float h = 1.0f / std::sqrt(2.0f);
  struct Case {
    bool edges;
    Vector rounded, expected;
  };
  // Without edge data the normal stays. With the rounded normal half way to +y, the cross product
  // adds (0, 0.7071, 0) to (1, 0, 0); divided by the length 1.2247 this is (0.8165, 0.5774, 0). A
  // rounded normal equal to the face's own turns nothing.
  for (const Case &c : std::vector<Case>{{false, Vector(0, 0, 0), Vector(1, 0, 0)},
                                         {true, Vector(h, h, 0), Vector(0.8165f, 0.5774f, 0)},
                                         {true, Vector(1, 0, 0), Vector(1, 0, 0)}}) {
    EdgeShadeData data(c.rounded);
    ThreadContext t(0);
    t.rc.normal = t.rc.diffuseNormal = Vector(1, 0, 0);
    t.rc.unitDirection = Vector(-1, 0, 0);
    t.rc.hitSurfaceData = c.edges ? static_cast<PluginBase *>(&data) : nullptr;
    mtlOf(m)->shade(t.rc);
    // The turned normal exists only while the base shades, so it is read from the copy the base
    // took; the context itself must have the old normals back.
    EXPECT_NEAR(base.seen.normal.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(base.seen.normal.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(base.seen.diffuseNormal.y, c.expected.y, 1e-4f);
    EXPECT_EQ(t.rc.normal, Vector(1, 0, 0));
    EXPECT_EQ(t.rc.diffuseNormal, Vector(1, 0, 0));
    if (c.edges) {
      // The radius texture has been evaluated and its value passed to the surface data. Without
      // edges the data is never attached, so there is nothing to check.
      EXPECT_EQ(data.radius, 0.1f);
    }
  }
  end(m);
}

TEST_F(MaterialLibraryTest, ABumpedMaterialWithoutASamplerOfItsOwnShadesThroughItsBase) {
  OneSidedMaterial base;
  // Leaves the wrapper no sampler to bump, so its shade() has to call the base's shade(), and to
  // do so exactly once.
  base.withBSDF = false;
  DefFloatParam height("height", 0.5f);
  Plugin *m = make("MtlBump");
  set(m, new DefPluginParam("base_mtl", &base));
  set(m, new DefPluginParam("bump_tex_float", &height));
  begin(m);
  ThreadContext t(0);
  setPlaneHit(t.rc, 0.0f);
  mtlOf(m)->shade(t.rc);
  EXPECT_EQ(base.shaded, 1);
  EXPECT_EQ(mtlOf(m)->queryInt(2), 12);
  end(m);
  // Without a base: black and opaque.
  Plugin *bare = make("MtlBump");
  begin(bare);
  ThreadContext u(0);
  // With no base to call, the results have to be written by the material itself, or they would
  // keep whatever the context held before.
  mtlOf(bare)->shade(u.rc);
  EXPECT_EQ(u.rc.resultColor(), Color(0.0f));
  EXPECT_EQ(u.rc.resultTransparency(), Color(0.0f));
  EXPECT_EQ(u.rc.resultAlpha(), Color(1.0f));
  end(bare);
}

// The unit cube of GeomStaticMesh (per-face normals) traced along -x onto its
// +x face: at the middle of the edge shared with the +y face the base
// material sees the face normal turned half way to +y, n + n x b with
// b = getBumpVector(-n, (1, 1, 0) / sqrt 2); farther than the radius from
// every edge it sees the face normal.
TEST(RoundEdgesOnAMesh, TheCubesFaceNormalTurnsAtItsEdgeOnly) {
  meshrender::MeshScene s;
  LumoPluginHost host;
  ASSERT_NE(s.manager->loadLibrary(LumoTest::inBuild(MTL_ROUND_EDGES_LIBRARY).c_str(), &host, nullptr), nullptr);
  std::vector<Vector> verts;
  std::vector<int> faces;
  meshrender::unitCube(verts, faces);
  Plugin *cube = s.addMesh(verts, faces);
  // One normal per face: every edge of the cube is hard.
  DefVectorListParam normals("normals");
  // The order has to match the order in which unitCube lists its faces, since normals are assigned
  // by position below.
  const Vector axes[6] = {Vector(0, 0, -1), Vector(0, 0, 1),  Vector(0, -1, 0),
                          Vector(0, 1, 0),  Vector(-1, 0, 0), Vector(1, 0, 0)};
  normals.setCount(6);
  for (int i = 0; i < 6; ++i) *normals.item(i) = axes[i];
  DefIntListParam faceNormals("faceNormals");
  faceNormals.setCount(36);
  // Six face corners, two triangles, share a normal: corners 0 to 5 use normal 0 and corners 30 to
  // 35 use normal 5, the +x one. Neighbouring faces therefore never share a normal.
  for (int i = 0; i < 36; ++i) *faceNormals.item(i) = i / 6;
  auto *cubeParams = static_cast<LumoPluginInterface *>(cube->newInterface(EXT_LUMO_PLUGIN));
  ASSERT_EQ(cubeParams->setParameter(&normals), 1);
  ASSERT_EQ(cubeParams->setParameter(&faceNormals), 1);
  s.addNode(cube);
  OneSidedMaterial base;
  DefPluginParam baseParam("base_mtl", &base);
  DefFloatParam radius("radius", 0.1f);
  DefPluginParam radiusParam("radius", &radius);
  Plugin *m = s.manager->newPlugin("MtlRoundEdges", nullptr, 0);
  ASSERT_NE(m, nullptr);
  auto *lumo = static_cast<LumoPluginInterface *>(m->newInterface(EXT_LUMO_PLUGIN));
  lumo->setParameter(&baseParam);
  lumo->setParameter(&radiusParam);
  ASSERT_EQ(s.begin(), 1);
  // The material's frame is begun by hand once the scene has begun, and ended again before the
  // scene is.
  lumo->frameBegin(&s.renderer);
  struct Case {
    Vector at, expected;
  };
  // The first point lies a millionth below the edge at y = 0.5, so the ray still hits the +x face.
  // The second is 0.4 from the nearest edge in y and 0.3 from the nearest in z, both more than the
  // radius of 0.1.
  for (const Case &c : std::vector<Case>{{Vector(0.5f, 0.5f - 1e-6f, 0.0f), Vector(0.8165f, 0.5774f, 0.0f)},
                                         {Vector(0.5f, 0.1f, 0.2f), Vector(1.0f, 0.0f, 0.0f)}}) {
    const Vector dir(-1.0f, 0.0f, 0.0f);
    // The ray starts three units in front of the face, at x = 3.5, and travels along -x to the
    // point.
    meshrender::Trace t = s.trace(c.at - dir * 3.0f, dir);
    ASSERT_EQ(t.hit, 1);
    LumoContext rc = t.rc;
    ThreadContext thread(0);
    rc.threadData = &thread.thread;
    // dir already has length 1, so it can serve as both the raw and the unit direction.
    rc.unitDirection = rc.rawDirection = dir;
    rc.hit = t.record;
    // Works out the hit's shading data from the record, so the ray, its direction and the record
    // have to be in place first.
    rc.finishHit(1, &t.record);
    // Makes sure that the mesh itself delivers the plain face normal, even next to the edge; a
    // turn seen after shading is then the material's doing.
    ASSERT_NEAR(rc.normal.x, 1.0f, 1e-6f);
    static_cast<MaterialInterface *>(m->newInterface(EXT_MATERIAL))->shade(rc);
    EXPECT_NEAR(base.seen.normal.x, c.expected.x, 1e-4f) << c.at.y;
    EXPECT_NEAR(base.seen.normal.y, c.expected.y, 1e-4f) << c.at.y;
    EXPECT_NEAR(base.seen.normal.z, c.expected.z, 1e-4f) << c.at.y;
    EXPECT_EQ(rc.normal, Vector(1.0f, 0.0f, 0.0f));
  }
  lumo->frameEnd(&s.renderer);
  s.end();
}

} // namespace
