// TexWood: the vein weight at both ends of a ring, the flat tile repeat, the
// distortion without octaves and the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

const AColor kWoodFiller(0.82f, 0.62f, 0.47f, 1.0f);
const AColor kWoodVein(0.15f, 0.07f, 0.03f, 1.0f);

class TexWoodTest : public LoadedTextureTest {
protected:
  void SetUp() override {
    open(TEXWOOD_LIBRARY, "TexWood");
    set(new DefIntParam("use_3d_mapping", 0));
  }
  // One ring table: with no randomness and age 0.5 the first radius is
  // 0.375, so the centre itself sits at ring position 0.
  void centredRings(float spread) {
    set(new DefFloatParam("layer_size", 1.0f));
    set(new DefFloatParam("randomness", 0.0f));
    set(new DefFloatParam("age", 0.5f));
    set(new DefFloatParam("center_v", 0.5f));
    set(new DefFloatParam("grain_contr", 0.0f));
    set(new DefFloatParam("vein_spread", spread));
    start();
  }
};

void expectWoodColor(const AColor &c, const AColor &want) {
  EXPECT_NEAR(c.color.r, want.color.r, 1e-6f);
  EXPECT_NEAR(c.color.g, want.color.g, 1e-6f);
  EXPECT_NEAR(c.color.b, want.color.b, 1e-6f);
  EXPECT_NEAR(c.alpha, want.alpha, 1e-6f);
}

TEST_F(TexWoodTest, VeinWeightAtRingStartAndEnd) {
  for (float spread : {0.25f, 0.0f}) {
    scope.reset();
    centredRings(spread);
    expectWoodColor(at(Vector(0.5f, 0.5f, 0.0f)), kWoodVein);
    // Half way into the first ring, t = 0.5.
    const float wv = spread / (1.0f + spread);
    expectWoodColor(at(Vector(0.5f, 0.5f + 0.1875f, 0.0f)), kWoodFiller * (1.0f - wv) + kWoodVein * wv);
  }
  // A layer size with no whole count leaves no table: t = 1 everywhere.
  for (float size : {20.0f, 0.0f, -1.0f}) {
    scope.reset();
    set(new DefFloatParam("layer_size", size));
    set(new DefFloatParam("vein_spread", 0.25f));
    start();
    expectWoodColor(at(Vector(0.3f, 0.6f, 0.1f)), kWoodFiller * (8.0f / 9.0f) + kWoodVein * (1.0f / 9.0f));
  }
}

TEST_F(TexWoodTest, DefaultsRepeatPerTileAndIgnoreW) {
  start();
  for (const Vector &p : {Vector(0.25f, 0.375f, 0.0f), Vector(0.625f, 0.125f, 0.0f), Vector(0.5f, 0.75f, 0.0f)}) {
    const AColor c = at(p);
    EXPECT_EQ(at(Vector(p.x + 1.0f, p.y - 2.0f, 0.0f)), c);
    EXPECT_EQ(at(Vector(p.x, p.y, 0.7f)), c);
  }
  // A second frame draws the same layer table.
  const Vector q(0.3f, 0.45f, 0.0f);
  const AColor first = at(q);
  scope.reset();
  start();
  EXPECT_EQ(at(q), first);
}

TEST_F(TexWoodTest, DistortionWithoutOctavesLeavesThePattern) {
  set(new DefFloatParam("depth_max", 0.0f));
  start();
  const Vector p(0.3f, 0.6f, 0.2f);
  const AColor flat = at(p);
  scope.reset();
  set(new DefFloatParam("depth_max", 0.0f));
  set(new DefFloatParam("amplitude_x", 1.0f));
  set(new DefFloatParam("amplitude_y", 1.0f));
  start();
  EXPECT_EQ(at(p), flat);
  EXPECT_FALSE(std::isnan(flat.color.r));
}

TEST_F(TexWoodTest, EveryColorInsideTheBounds) {
  set(new DefFloatParam("amplitude_x", 0.3f));
  set(new DefFloatParam("grain_spacing", 0.001f));
  start();
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.11f * 0.5f, 0.03f * 0.5f, 0.0f, 0.5f));
  EXPECT_EQ(hi, kWoodFiller);
  std::mt19937 random(1305);
  std::uniform_real_distribution<float> coord(-2.0f, 2.0f);
  for (int i = 0; i < 200; i++) {
    gen->uvw = Vector(coord(random), coord(random), coord(random));
    rc.nextStamp();
    expectInsideOwnBounds(tex, rc);
  }
}

} // namespace
