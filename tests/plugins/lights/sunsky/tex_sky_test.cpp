// TexSky from the "SunSky" library with the SunLight it names: the sky's
// straight-up colour against the Python script's value, the photometric
// scale, the disc by ray kind and direction density, the bounds, and the
// default sun for a missing or foreign `sun`.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/lights/sunsky/sun_sky_model.h"
#include "tests/support/loaded_light.h"

using namespace LightFixtures;
using LumoTextures::SunParams;
using LumoTextures::SunSkyModel;

namespace {

// The script's straight-up colour for the sun at (0, 0.6, 0.8), T 3.
const Color skyScriptZenith(3748.4f, 8175.1f, 14569.2f);

SunSkyModel skyModelFor(const Vector &towardsSun, float turbidity = 3.0f) {
  SunParams p;
  p.sunDirection = normalize(towardsSun);
  p.turbidity = turbidity;
  SunSkyModel m;
  m.build(p, 1);
  return m;
}

// A light that is not a sun; with `foreign` it answers EXT_SUN with some
// other interface.
class NotASun : public PluginBase, public PluginInterface {
public:
  explicit NotASun(bool answers) : foreign(answers) {}
  uint64_t getInterfaceID() override { return EXT_LIGHT; }
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_LIGHT || (foreign && id == EXT_SUN)) return this;
    return nullptr;
  }
  bool foreign;
};

class TexSkyTest : public LoadedLight {
protected:
  void SetUp() override {
    load(LIGHT_SUNSKY_LIBRARY, "SunLight");
    PluginDesc *skyDesc = manager->findPluginDescByName("TexSky");
    ASSERT_NE(skyDesc, nullptr);
    sky = skyDesc->newPlugin(&host);
    ASSERT_NE(sky, nullptr);
    texture = static_cast<TextureInterface *>(sky->newInterface(EXT_TEXTURE));
    skyHooks = static_cast<LumoPluginInterface *>(sky->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(skyHooks, nullptr);
    set(new DefTransformParam(
        "transform", Transform(Matrix(Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 0.8f, -0.6f), Vector(0.0f, 0.6f, 0.8f)),
                               Vector(0.0f, 0.0f, 0.0f))));
  }
  void TearDown() override {
    if (sky) sky->getPluginDesc()->deletePlugin(sky);
    sky = nullptr;
    unload();
  }
  void setSky(LumoPluginParameter *p) {
    held.emplace_back(p);
    ASSERT_EQ(skyHooks->setParameter(p), 1) << p->getName();
  }
  void useSun(PluginBase *sun) { setSky(new DefPluginParam("sun", sun)); }
  // The sky along d for a ray of the given flags and direction density.
  AColor look(const Vector &d, int flags = 0, float density = 1e18f) {
    LumoContext rc;
    rc.unitDirection = rc.rawDirection = d;
    rc.rayFlags = flags;
    rc.brdfDensity = density;
    return texture->getTexColor(rc);
  }

  Plugin *sky = nullptr;
  TextureInterface *texture = nullptr;
  LumoPluginInterface *skyHooks = nullptr;
};

// The light's frame begin has not run: the sky asks it to cache first.
TEST_F(TexSkyTest, StraightUpMatchesTheScriptAndTheUnits) {
  useSun(plugin);
  skyHooks->frameBegin(&renderer);
  const AColor c = look(Vector(0.0f, 0.0f, 1.0f));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.color[i], skyScriptZenith[i], 5e-4f * skyScriptZenith[i]) << i;
  EXPECT_EQ(c.alpha, 1.0f);

  renderer.addUnits(1.0, 0.001);
  skyHooks->frameBegin(&renderer);
  const AColor s = look(Vector(0.0f, 0.0f, 1.0f));
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(s.color[i], skyScriptZenith[i] / 1000.0f, 5e-4f * skyScriptZenith[i] / 1000.0f) << i;
}

// A change of the light between frames reaches the sky at its frame begin.
TEST_F(TexSkyTest, FollowsTheLightsParameters) {
  useSun(plugin);
  start();
  set(new DefRealParam("turbidity", 5.0));
  skyHooks->frameBegin(&renderer);
  const SunSkyModel m = skyModelFor(Vector(0.0f, 0.6f, 0.8f), 5.0f);
  const Color want = m.skyColor(Vector(0.0f, 0.0f, 1.0f), 1e18f, 0);
  const AColor c = look(Vector(0.0f, 0.0f, 1.0f));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.color[i], want[i], 1e-5f * want[i]) << i;
}

// At the sun a camera ray (a delta density) sees the disc's radiance on top
// of the sky; a GI ray, a ray of vanishing density, and every ray of an
// invisible or disabled sun see the sky alone.
TEST_F(TexSkyTest, DiscByRayKindAndDensity) {
  const Vector d(0.0f, 0.6f, 0.8f);
  const SunSkyModel m = skyModelFor(d);
  struct Row {
    const char *what;
    const char *param;
    int value;
    int flags;
    float density;
    bool disc;
  };
  const Row rows[] = {
      {"camera", nullptr, 0, 0, 1e18f, true},
      {"gi", nullptr, 0, LumoContext::flagGI, 1e18f, false},
      {"vanishing density", nullptr, 0, 0, 1e-13f, false},
      {"invisible", "invisible", 1, 0, 1e18f, false},
      {"disabled", "enabled", 0, 0, 1e18f, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    if (r.param) set(new DefIntParam(r.param, r.value));
    useSun(plugin);
    skyHooks->frameBegin(&renderer);
    const Color seen = look(d, r.flags, r.density).color;
    const Color skyAlone = look(d, LumoContext::flagGI).color;
    for (int i = 0; i < 3; ++i) {
      if (r.disc) {
        EXPECT_NEAR(seen[i] - skyAlone[i], m.sunRadiance[i], 1e-4f * m.sunRadiance[i]) << i;
      } else {
        EXPECT_EQ(seen[i], skyAlone[i]) << i;
        EXPECT_LT(seen[i], 1e-3f * m.sunRadiance[i]) << i;
      }
    }
    if (r.param) set(new DefIntParam(r.param, 1 - r.value));
  }
}

// Below the horizon the sky is read just above it: never a black ground.
TEST_F(TexSkyTest, NoBlackGround) {
  useSun(plugin);
  skyHooks->frameBegin(&renderer);
  for (const Vector &d : {Vector(0.0f, 0.0f, -1.0f), Vector(0.0f, 0.6f, -0.8f), Vector(0.8f, -0.6f, -0.001f)}) {
    const AColor c = look(d);
    for (int i = 0; i < 3; ++i) EXPECT_GT(c.color[i], 0.0f) << i;
    EXPECT_EQ(c.alpha, 1.0f);
  }
}

TEST_F(TexSkyTest, MultiplierAndBounds) {
  useSun(plugin);
  const SunSkyModel m = skyModelFor(Vector(0.0f, 0.6f, 0.8f));
  for (const float k : {2.0f, 0.0f}) {
    SCOPED_TRACE(k);
    setSky(new DefRealParam("intensity_multiplier", k));
    skyHooks->frameBegin(&renderer);
    const AColor c = look(Vector(0.0f, 0.0f, 1.0f));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.color[i], k * skyScriptZenith[i], 5e-4f * skyScriptZenith[i]) << i;
    EXPECT_EQ(c.alpha, 1.0f);
    AColor lo, hi;
    texture->getTexColorBounds(lo, hi);
    EXPECT_EQ(lo.color, Color(0.0f));
    EXPECT_EQ(lo.alpha, 0.0f);
    EXPECT_EQ(hi.color, m.sunRadiance * k);
    EXPECT_EQ(hi.alpha, 1.0f);
    EXPECT_EQ(texture->getTexColorBumpGradient(LumoContext()), Vector(0.0f, 0.0f, 0.0f));
  }
}

// No sun, a light that is no sun, or one whose EXT_SUN answer is another
// interface: the sky of the default sun.
TEST_F(TexSkyTest, DefaultSunOtherwise) {
  SunSkyModel defaults;
  defaults.build(SunParams(), 1);
  const Color want = defaults.skyColor(Vector(0.0f, 0.0f, 1.0f), 1e18f, 0);
  NotASun plain(false), foreign(true);
  for (PluginBase *sun :
       {static_cast<PluginBase *>(nullptr), static_cast<PluginBase *>(&plain), static_cast<PluginBase *>(&foreign)}) {
    if (sun) useSun(sun);
    skyHooks->frameBegin(&renderer);
    const AColor c = look(Vector(0.0f, 0.0f, 1.0f));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.color[i], want[i], 1e-5f * want[i]) << i;
  }
}

} // namespace
