// VolumeFog and VolumeScatterFog on core contexts: the power law of the
// transmittance and its bias, the library's order of types, and when the
// scattering fog asks the core's sampler for scattered light.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumo/render_interfaces.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/volume.h"
#include "tests/plugins/misc/uvwgen_fixtures.h"

namespace {

using namespace uvwgen_fixtures;

// The core's sampler, counting the scattering runs and their sample counts.
class CountingDMC : public DMCSampler {
public:
  Color &sampleColor(Color &out, AdaptiveColorSampler *sampler, LumoContext &rc, LumoContext *child, int count,
                     uint32_t samplerId) override {
    counts.push_back(count);
    ids.push_back(samplerId);
    return DMCSampler::sampleColor(out, sampler, rc, child, count, samplerId);
  }
  std::vector<int> counts;
  std::vector<uint32_t> ids;
};

// Light of 1 from every direction, as a white surface facing it sees it.
class UniformLight : public LumoGlobalLightManager {
public:
  Color evalLight(LumoContext &rc, BRDFSampler &brdf) override {
    Color light(1.0f), orig(1.0f);
    calls++;
    return brdf.eval(rc, rc.normal, light, orig, 1e18f, brdfEvalDiffuse);
  }
  int calls = 0;
};

class FogTest : public ::testing::Test {
protected:
  void SetUp() override {
    scene.sdata->dmcSampler = &dmc;
    scene.fdata.img_width = scene.fdata.img_height = 2;
    scene.load("VolumeFog");
  }
  // A frame with its image rendered, after which the render thread's
  // context stays for the test to shade with.
  void start() {
    scene.start();
    LumoImageData image;
    ASSERT_EQ(scene.renderer.renderImage(&image), 1);
  }
  LumoVolume *volume(const char *type) {
    plugin = scene.create(type);
    auto *v = static_cast<VolumetricInterface *>(plugin->newInterface(EXT_VOLUMETRIC));
    EXPECT_NE(v, nullptr);
    return static_cast<LumoVolume *>(v);
  }
  void setFloat(const char *name, float v) { ASSERT_EQ(scene.set(plugin, new DefRealParam(name, v)), 1); }
  void setColor(const char *name, const Color &c) { ASSERT_EQ(scene.set(plugin, new DefColorParam(name, c)), 1); }
  // A segment of length d along -z from the ray origin, on a render
  // thread's context of the core.
  LumoContext &segment(float d) {
    LumoContext *rc = scene.renderer.threadContext(0);
    EXPECT_NE(rc, nullptr);
    rc->rayOrigin = Vector(1.0f, 2.0f, 3.0f);
    rc->setDirection(Vector(0.0f, 0.0f, -1.0f));
    rc->hitPoint = rc->rayOrigin + Vector(0.0f, 0.0f, -d);
    rc->rayLevel = 0;
    rc->rayFlags = 0;
    rc->samplingMode = LumoContext::samplingFinal;
    rc->resultColor() = Color(0.0f);
    return *rc;
  }

  GenScene scene;
  CountingDMC dmc;
  Plugin *plugin = nullptr;
};

TEST_F(FogTest, TheLibraryListsScatterFogFirst) {
  PluginLibDesc *lib = nullptr;
  struct Find : EnumPluginDescCallback {
    std::vector<std::string> names;
    int call(PluginDesc *d) override {
      names.push_back(d->getName());
      return 1;
    }
  } find;
  const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_VolumeFog.so";
  lib = scene.manager->loadLibrary(path.c_str(), &scene.host, nullptr);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "VolumeFog");
  EXPECT_STREQ(lib->getDescription(), "Volumetric simple and scattering fog plugins for Lumo");
  lib->enumPluginDescs(&find);
  EXPECT_EQ(find.names, (std::vector<std::string>{"VolumeScatterFog", "VolumeFog"}));
  PluginDesc *fog = scene.manager->findPluginDescByName("VolumeFog");
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->getPluginID(), 0x7782FA24u);
  EXPECT_EQ(scene.manager->findPluginDescByName("VolumeScatterFog")->getPluginID(), 0x77A08B99u);
  auto *lumoDesc = static_cast<LumoPluginDesc *>(fog);
  EXPECT_TRUE(lumoDesc->supportsInterface(EXT_VOLUMETRIC));
  EXPECT_TRUE(lumoDesc->supportsInterface(EXT_LUMO_PLUGIN));
  EXPECT_FALSE(lumoDesc->supportsInterface(EXT_VOLUMETRIC & 0xFFFFFFFFu));
}

TEST_F(FogTest, TransmittanceIsAPowerOfTheDistance) {
  for (const char *type : {"VolumeFog", "VolumeScatterFog"}) {
    SCOPED_TRACE(type);
    struct Case {
      float bias, exponent;
    };
    LumoVolume *v = volume(type);
    for (const Case k : {Case{0.0f, 1.0f}, Case{1.0f, 0.5f}, Case{-1.0f, 2.0f}}) {
      setFloat("bias", k.bias);
      setColor("color", Color(0.5f, 0.25f, 0.8f));
      start();
      EXPECT_NEAR(v->getMaxTransmittance(), std::pow(0.8f, 0.1f), 1e-6f);
      EXPECT_EQ(v->getIOR(), 1.0f);
      for (const float d : {0.0f, 0.5f, 1.0f, 3.0f, 12.0f}) {
        SCOPED_TRACE(testing::Message() << "bias " << k.bias << " d " << d);
        // A zero-length segment at the eye of the fog: the context's ray
        // level keeps the scattering out of this table.
        LumoContext &rc = segment(d);
        rc.rayLevel = 5;
        v->shade(rc);
        const double e = std::pow(double(d), double(k.exponent));
        EXPECT_NEAR(rc.resultTransparency().r, std::pow(0.5, 0.1 * e), 1e-4);
        EXPECT_NEAR(rc.resultTransparency().g, std::pow(0.25, 0.1 * e), 1e-4);
        EXPECT_NEAR(rc.resultAlphaTransparency().b, std::pow(0.8, 0.1 * e), 1e-4);
        EXPECT_NEAR(rc.resultAlpha().r, 1.0 - std::pow(0.5, 0.1 * e), 1e-4);
        EXPECT_EQ(rc.resultColor().r, 0.0f);
        if (d == 0.0f) {
          EXPECT_EQ(rc.resultTransparency(), Color(1.0f));
          EXPECT_EQ(rc.resultAlpha(), Color(0.0f));
        }
      }
      scene.stop();
    }
  }
  EXPECT_TRUE(dmc.counts.empty());
}

TEST_F(FogTest, WhenTheScatterFogGathersLight) {
  LumoVolume *v = volume("VolumeScatterFog");
  start();
  v->shade(segment(2.0f));
  ASSERT_EQ(dmc.counts.size(), 1u);
  EXPECT_EQ(dmc.counts[0], 64);
  EXPECT_EQ(dmc.ids[0], 89213782u);
  // The prepass takes no samples of its own; a shadow ray, a ray as deep as
  // the levels and a zero segment take none at all.
  LumoContext &prepass = segment(2.0f);
  prepass.samplingMode = LumoContext::samplingPrepass;
  v->shade(prepass);
  EXPECT_EQ(dmc.counts.back(), 0);
  LumoContext &shadow = segment(2.0f);
  shadow.rayFlags = LumoContext::flagShadow;
  v->shade(shadow);
  LumoContext &deep = segment(2.0f);
  deep.rayLevel = 1;
  v->shade(deep);
  v->shade(segment(0.0f));
  EXPECT_EQ(dmc.counts.size(), 2u);
  scene.stop();

  // A white fog scatters nothing worth sampling; a black one has no
  // logarithm and only absorbs.
  for (const Color c : {Color(1.0f), Color(0.0f)}) {
    setColor("color", c);
    start();
    LumoContext &rc = segment(2.0f);
    v->shade(rc);
    EXPECT_EQ(rc.resultColor(), Color(0.0f));
    EXPECT_EQ(rc.resultTransparency(), c);
    EXPECT_EQ(dmc.counts.size(), 2u);
    scene.stop();
  }
}

// Samples that reach past the depth traced into are black but still taken;
// inside an empty scene the traced light is the black background.
TEST_F(FogTest, ScatterSamplesBeyondTheThicknessAreBlack) {
  LumoVolume *v = volume("VolumeScatterFog");
  setFloat("thickness", 1e-6f);
  setFloat("scatter_direction", 0.0f);
  start();
  LumoContext &rc = segment(5.0f);
  v->shade(rc);
  ASSERT_EQ(dmc.counts.size(), 1u);
  EXPECT_EQ(rc.resultColor(), Color(0.0f));
  scene.stop();
}

// Under light that is the same from every side, what a grey environment fog
// scatters towards the viewer is what it takes away: its opacity 1 - m^L.
TEST_F(FogTest, EnvironmentFogScattersWhatItAbsorbs) {
  UniformLight light;
  scene.sdata->globalLightManager = &light;
  LumoVolume *v = volume("VolumeScatterFog");
  ASSERT_EQ(scene.set(plugin, new DefIntParam("environment_fog", 1)), 1);
  ASSERT_EQ(scene.set(plugin, new DefIntParam("subdivs", 32)), 1);
  setFloat("color_mult", 1.0f);
  start();
  for (const float d : {0.5f, 2.0f}) {
    LumoContext &rc = segment(d);
    v->shade(rc);
    const float opacity = 1.0f - std::pow(0.5f, d);
    EXPECT_NEAR(rc.resultColor().r, opacity, 0.02f) << d;
    EXPECT_EQ(rc.resultColor().r, rc.resultColor().b);
    EXPECT_NEAR(rc.resultAlpha().g, opacity, 1e-5f);
  }
  EXPECT_GT(light.calls, 0);
  scene.sdata->globalLightManager = nullptr;
}

} // namespace
