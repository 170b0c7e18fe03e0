// BRDFSampled as the plug-in manager loads it, over a stand-in bitmap
// buffer: the layout checks and their messages, a refused layout shading
// black, and a usable one building its tables and reflecting light.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;
using namespace brdftest;

namespace {

class BRDFSampledTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    ASSERT_NE(manager->loadLibrary(LumoTest::inBuild(BRDF_SAMPLED_LIBRARY).c_str(), &host, nullptr), nullptr);
    r.sd.progress = &progress;
  }
  void TearDown() override {
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginInterface *lumo(Plugin *p) { return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)); }
  Plugin *sampled(PluginBase *bitmap, int nTheta, int nPhi = 1, int backSide = 0) {
    Plugin *p = manager->newPlugin("BRDFSampled", &host, 0);
    if (bitmap) set(p, new DefPluginParam("brdf_bitmap", bitmap));
    set(p, new DefIntParam("brdf_nsamples_d_theta", nTheta));
    set(p, new DefIntParam("brdf_nsamples_d_phi", nPhi));
    set(p, new DefIntParam("back_side", backSide));
    set(p, new DefIntParam("brdf_importance_sampling_resolution", 8));
    lumo(p)->renderBegin(&r);
    lumo(p)->frameBegin(&r);
    return p;
  }
  void set(Plugin *p, LumoPluginParameter *v) {
    values.emplace_back(v);
    ASSERT_EQ(lumo(p)->setParameter(v), 1) << v->getName();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const RecordedMessage &m : progress.messages) out.push_back(m.text);
    return out;
  }
  // The reflection of a white light seen at 30 degrees and lit from -30.
  Color reflected(Plugin *p) {
    auto *b = static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF));
    ThreadContext t(0);
    t.rc.sequenceData = &r.sd;
    setPlaneHit(t.rc, 30.0f);
    BSDFSampler *s = b->newBSDF(t.rc, 0);
    if (!s) return Color(-1.0f);
    BRDFSampler *brdf = s->getBRDF(BSDFSide(0));
    Color light(1.0f), orig(1.0f);
    const Vector dir(-0.5f, 0.0f, 0.8660254f);
    const Color c = brdf ? brdf->eval(t.rc, dir, light, orig, 1e18f, 2) : Color(-1.0f);
    b->deleteBSDF(t.rc, s);
    return c;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  LumoTest::FakeRenderer r{1};
  RecordingProgress progress;
  std::vector<std::unique_ptr<LumoPluginParameter>> values;
};

TEST_F(BRDFSampledTest, TheLayoutChecksLogTheirMessagesAndARefusedLayoutShadesBlack) {
  struct Case {
    int width, height, nTheta;
    bool bitmap;
    std::string message;
    bool lit;
    int nPhi = 1;
  };
  for (const Case &c : std::vector<Case>{
           {512, 64, 0, true, "Calculating data for BRDF importance sampling.\n", true},
           // Anisotropic: four tiles of 64, eight azimuth groups of eight rows.
           {256, 64, 4, true, "Calculating data for BRDF importance sampling.\n", true, 8},
           {256, 64, 4, true,
            "Sampling bitmap resolution (256 x 64) does not match the given number of angular samples (4 x 7)\n",
            false, 7},
           {512, 64, 3, true,
            "Sampling bitmap resolution (512 x 64) does not match the given number of angular samples (3 x 1)\n",
            false},
           {0, 64, 0, true, "[BRDFSampled] No bitmap dimensions specified\n", false},
           {32, 64, 0, true,
            "Sampling bitmap resolution (32 x 64) does not match the given number of angular samples (0 x 64)\n",
            false},
           {0, 0, 0, false, "[BRDFSampled] No bitmap specified\n", false}}) {
    progress.messages.clear();
    GreyBitmapBuffer image(c.width, c.height, 0.3f);
    Plugin *p = sampled(c.bitmap ? &image : nullptr, c.nTheta, c.nPhi);
    EXPECT_EQ(texts(), std::vector<std::string>{c.message}) << c.width << " x " << c.height;
    const Color lit = reflected(p);
    if (c.lit) {
      EXPECT_GT(lit.r, 0.0f);
    } else {
      EXPECT_EQ(lit, Color(0.0f)) << c.message;
    }
    lumo(p)->frameEnd(&r);
    manager->deletePlugin(p);
  }
}

TEST_F(BRDFSampledTest, TheDefaultTransparencyIsHalfGrey) {
  LumoParameterListDesc *d = static_cast<LumoPluginDesc *>(manager->findPluginDescByName("BRDFSampled"))->getParamDesc();
  LumoPluginParameter *t = nullptr;
  for (int i = 0; i < d->getNumParams(); ++i)
    if (std::string(d->getParamName(i)) == "transparency") t = d->getParamDefault(i);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getColor(0, 0.0), Color(0.5f));
}

// A hit from the back reflects only with back_side on, then as the front
// does; with it off the sampler is inactive: black, no rays, and the light
// passes to the layers below unfiltered. Only the hit's side has a BRDF. A
// light below the horizon of the side seen contributes nothing.
TEST_F(BRDFSampledTest, ABackSideHitReflectsOnlyWithBackSideOn) {
  struct Case {
    bool backHit;
    int backSide;
    bool lightBelow;
    bool lit;
  };
  GreyBitmapBuffer image(512, 64, 0.3f);
  Color frontValue(-1.0f);
  for (const Case &c : std::vector<Case>{{false, 0, false, true},
                                         {true, 1, false, true},
                                         {true, 0, false, false},
                                         {false, 0, true, false},
                                         {true, 1, true, false}}) {
    SCOPED_TRACE(::testing::Message() << (c.backHit ? "back" : "front") << " hit, back_side " << c.backSide
                                      << (c.lightBelow ? ", light below" : ""));
    Plugin *p = sampled(&image, 0, 1, c.backSide);
    auto *b = static_cast<BSDFInterface *>(p->newInterface(EXT_BSDF));
    ThreadContext t(0);
    t.rc.sequenceData = &r.sd;
    setPlaneHit(t.rc, 30.0f, c.backHit);
    BSDFSampler *s = b->newBSDF(t.rc, 0);
    ASSERT_NE(s, nullptr);
    const int side = c.backHit ? 1 : 0;
    BRDFSampler *brdf = s->getBRDF(BSDFSide(side));
    ASSERT_NE(brdf, nullptr);
    EXPECT_EQ(s->getBRDF(BSDFSide(1 - side)), nullptr);
    // Near the mirror of the view (at the mirror itself the half vector has
    // no azimuth), on the side the view comes from or below it.
    const float up = (c.backHit ? -1.0f : 1.0f) * (c.lightBelow ? -1.0f : 1.0f);
    const Vector dir(0.3f, 0.2f, 0.9327379f * up);
    Color light(1.0f), orig(1.0f);
    const Color value = brdf->eval(t.rc, dir, light, orig, 1e18f, 2);
    int id = 0;
    LumoContext *child = brdf->getNewContext(t.rc, id, 0);
    const bool active = c.backSide || !c.backHit;
    EXPECT_EQ(child != nullptr, active);
    if (child) child->release();
    if (c.lit) {
      EXPECT_GT(value.r, 0.0f);
      if (frontValue.r < 0.0f) frontValue = value;
      EXPECT_NEAR(value.r, frontValue.r, 1e-6f * frontValue.r) << "as the front does";
    } else {
      EXPECT_EQ(value, Color(0.0f));
    }
    // Transparency half grey: an active sampler passes half of the light on.
    EXPECT_EQ(light, Color(active ? 0.5f : 1.0f));
    EXPECT_EQ(brdf->getNumSamples(t.rc, 0) > 0, active);
    b->deleteBSDF(t.rc, s);
    lumo(p)->frameEnd(&r);
    manager->deletePlugin(p);
  }
}

} // namespace
