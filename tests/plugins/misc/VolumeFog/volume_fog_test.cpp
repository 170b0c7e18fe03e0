// The VolumeFog library as the plug-in manager loads it: its type and table,
// and the transmittance it writes over a ray segment.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/lumo_context.h"
#include "lumo/lumo_plugin.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/shading/volume.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// One ray segment and the fog it crosses. Colour and multiplier are not set by the test, so the
// expected values rest on the plug-in's defaults.
struct FogCase {
  const char *what;
  float bias, length;
  double transmittance;  // the red channel, colour 0.5 with multiplier 0.1
};

TEST(VolumeFog, TransmittanceIsAPowerLawInTheSegmentLength) {
  PluginManager *manager = newDefaultPluginManager();
  LumoPluginHost host;
  PluginLibDesc *lib = manager->loadLibrary(LumoTest::inBuild(VOLUME_FOG_LIBRARY).c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "VolumeFog");
  PluginDesc *desc = manager->findPluginDescByName("VolumeFog");
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 2005072420u);
  EXPECT_EQ(desc->supportsInterface(0x2005072410ull), 1);
  EXPECT_EQ(desc->supportsInterface(0x7776FFFFull), 1);
  EXPECT_EQ(desc->supportsInterface(0x77770020ull), 0);
  LumoParameterListDesc *table = static_cast<LumoPluginDesc *>(desc)->getParamDesc();
  EXPECT_STREQ(table->getParamHelp(table->findParam("color_mult")), "Fog color multiplier");
  EXPECT_STREQ(table->getParamHelp(table->findParam("ior")), "The IOR for the volume");

  // The expected value is 0.5 to the power 0.1 * length^p, where p is 1 for bias 0, 1/2 for bias 1
  // and 2 for bias -1. Ten units at bias 0 give 0.5^1 = 0.5; four units at bias 1 count as 2, and
  // two units at bias -1 count as 4.
  const FogCase cases[] = {
      {"unit length", 0.0f, 1.0f, std::pow(0.5, 0.1)},
      {"ten units", 0.0f, 10.0f, 0.5},
      {"bias 1: the square root of the distance", 1.0f, 4.0f, std::pow(0.5, 0.1 * 2.0)},
      {"bias -1: the square of the distance", -1.0f, 2.0f, std::pow(0.5, 0.1 * 4.0)},
      {"an empty segment", 0.0f, 0.0f, 1.0},
  };
  for (const FogCase &c : cases) {
    SCOPED_TRACE(c.what);
    // A new instance for each case keeps the bias of one from reaching the next. The loop does not
    // delete them; deleteAll below does.
    Plugin *fog = manager->newPlugin("VolumeFog", &host, 0);
    ASSERT_NE(fog, nullptr);
    auto *params = static_cast<LumoPluginInterface *>(fog->newInterface(EXT_LUMO_PLUGIN));
    // The parameters are handed over by address and stay alive for the whole round, past the shade
    // call.
    DefFloatParam bias("bias", c.bias), ior("ior", 1.33f);
    params->setParameter(&bias);
    params->setParameter(&ior);
    LumoTest::FakeRenderer r(1);
    // The frame begins after the parameters are set and before the volume is asked for anything.
    params->frameBegin(&r);
    auto *volume = static_cast<VolumetricInterface *>(fog->newInterface(EXT_VOLUMETRIC));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getPlugin(), static_cast<PluginBase *>(fog));
    EXPECT_FLOAT_EQ(volume->getIOR(), 1.33f);
    // About 0.933, the transmittance over one unit of length, and the same for all the biases and
    // lengths tried.
    EXPECT_NEAR(volume->getMaxTransmittance(), std::pow(0.5, 0.1), 1e-6);
    LumoContext rc;
    rc.rayOrigin = Vector(1.0f, 2.0f, 3.0f);
    // (0, 0.6, 0.8) has length 1, so the segment from origin to hit point is exactly c.length
    // long.
    rc.hitPoint = rc.rayOrigin + Vector(0.0f, 0.6f, 0.8f) * c.length;
    volume->shade(rc);
    EXPECT_NEAR(rc.resultTransparency().r, c.transmittance, 1e-5);
    // Alpha is what the fog holds back: after ten units half the light passes and alpha is 0.5.
    EXPECT_NEAR(rc.resultAlpha().g, 1.0 - c.transmittance, 1e-5);
    EXPECT_EQ(rc.resultAlphaTransparency(), rc.resultTransparency());
    // This fog dims what lies behind it and adds no colour of its own.
    EXPECT_EQ(rc.resultColor(), Color(0.0f));
  }
  // Instances go before their library, since their code lives in it, and the manager goes last.
  manager->deleteAll();
  manager->unloadAll(&host);
  deleteDefaultPluginManager(manager);
}

} // namespace
