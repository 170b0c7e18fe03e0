// The shared noise: lattice properties of the noise and its sharing through
// the renderer's interface list.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/textures/base/texture_fixtures.h"

using namespace TexFixtures;

namespace {

// Checks the gradient noise on its own, then how textures share one copy of it through the
// renderer. The first texture to begin a render puts the noise in the renderer's interface list,
// later ones take a reference to it, and the entry goes with the last reference, whether given up
// by renderEnd or by deletion. The sharing tests look the noise up by its interface ID and read
// refCount.
TEST(PerlinNoise, LatticeValuesPeriodFrequencyAndContinuity) {
  PerlinNoise n;
  n.init();
  NoiseParams one;
  for (double x : {-3.0, -1.0, 0.0, 1.0, 7.0, 255.0, 300.0})
    for (double y : {-2.0, 0.0, 5.0}) EXPECT_EQ(n.noise(one, x, y, 4.0), 0.0) << x << " " << y;

  // A non-zero reference value, without which noise that is zero everywhere would pass the period
  // checks below.
  const double mid = n.noise(one, 0.5, 0.5, 0.5);
  EXPECT_NE(mid, 0.0);
  // The period is 256 on each axis tested: 256.5 - 256 and -255.5 + 256 both give 0.5.
  EXPECT_DOUBLE_EQ(n.noise(one, 256.5, 0.5, 0.5), mid);
  EXPECT_DOUBLE_EQ(n.noise(one, 0.5, -255.5, 0.5), mid);

  NoiseParams two;
  two.frequency = 2.0f;
  // Frequency scales the point before the lookup: 0.25 * 2 = 0.5.
  EXPECT_DOUBLE_EQ(n.noise(two, 0.25, 0.0, 0.0), n.noise(one, 0.5, 0.0, 0.0));

  // Across the border of cells -1 and 0 and an ordinary border.
  for (double border : {0.0, 3.0}) {
    // The two points lie 2e-4 apart, so the 1e-3 tolerance allows a mean slope of up to 5 between
    // them.
    const double below = n.noise(one, border - 1e-4, 0.3, 0.7), above = n.noise(one, border + 1e-4, 0.3, 0.7);
    EXPECT_NEAR(below, above, 1e-3) << border;
  }
  EXPECT_EQ(n.noise(one, -0.0, 0.0, 0.0), 0.0);
}

struct NoiseDesc : UserPluginDesc<NoiseTexture> {
  NoiseDesc() : UserPluginDesc("NoiseFixture", 0x77F10001, &params, {EXT_LUMO_PLUGIN, EXT_TEXTURE}) {}
  LumoSDK::TableOf<ConstantTexture> params;
};

TEST(SharedNoise, TwoTexturesShareOneObjectUntilTheLastRenderEnd) {
  NoiseDesc desc;
  FixtureRenderer renderer;
  auto a = make<NoiseTexture>(desc), b = make<NoiseTexture>(desc);
  {
    // Declared after the textures and the renderer, so renderEnd runs while they still exist.
    RenderScope scope(&renderer, {a.get(), b.get()});
    // The lookup itself takes no reference, so the count below is the two textures alone.
    auto *shared = static_cast<NoiseInterface *>(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->refCount, 2);
    EXPECT_EQ(a->getPerlinNoise(), static_cast<PerlinNoise *>(shared));
    EXPECT_EQ(b->getPerlinNoise(), a->getPerlinNoise());
    EXPECT_EQ(shared->getPlugin(), nullptr);
    EXPECT_STREQ(shared->getInterfaceName(), "EXT_COMMON_TEXTURE_NOISE");
  }
  // Asks the renderer again, since shared may not be used once the scope has ended.
  EXPECT_EQ(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE), nullptr);
  EXPECT_EQ(a->getPerlinNoise(), nullptr);

  // Textures without the noise option hold none.
  struct PlainDesc : UserPluginDesc<ConstantTexture> {
    PlainDesc() : UserPluginDesc("PlainFixture", 0x77F10002, &params, {EXT_LUMO_PLUGIN, EXT_TEXTURE}) {}
    LumoSDK::TableOf<ConstantTexture> params;
  } plainDesc;
  auto plain = make<ConstantTexture>(plainDesc);
  RenderScope scope(&renderer, {plain.get()});
  EXPECT_EQ(plain->getPerlinNoise(), nullptr);
  EXPECT_EQ(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE), nullptr);
}

TEST(SharedNoise, TextureDeletedMidRenderGivesItsShareBack) {
  NoiseDesc desc;
  FixtureRenderer renderer;
  auto keep = make<NoiseTexture>(desc);
  auto gone = make<NoiseTexture>(desc);
  keep->renderBegin(&renderer);
  gone->renderBegin(&renderer);
  // Deleted without renderEnd, so the destructor has to return the reference: 2 - 1 = 1.
  gone.reset();
  auto *shared = static_cast<NoiseInterface *>(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->refCount, 1);
  keep->renderEnd(&renderer);
  EXPECT_EQ(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE), nullptr);

  // The last holder deleted mid-render removes and frees the noise (the leak
  // checker of the sanitizer tree sees the rest).
  auto last = make<NoiseTexture>(desc);
  last->renderBegin(&renderer);
  last.reset();
  EXPECT_EQ(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE), nullptr);
}

TEST(SharedNoise, RepeatedRenderBeginCountsOnce) {
  NoiseDesc desc;
  FixtureRenderer renderer;
  auto t = make<NoiseTexture>(desc);
  t->renderBegin(&renderer);
  // Were this counted again, the single renderEnd below would leave the count at 1 and the noise
  // still listed.
  t->renderBegin(&renderer);
  auto *shared = static_cast<NoiseInterface *>(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->refCount, 1);
  t->renderEnd(&renderer);
  EXPECT_EQ(renderer.newInterface(EXT_COMMON_TEXTURE_NOISE), nullptr);
}

} // namespace
