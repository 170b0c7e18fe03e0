// TexSnow: the coverage by formula over the normal's y, the strict threshold,
// the thickness extremes, the zero gradient and bounds that hold them all.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

class TexSnowTest : public LoadedTextureTest {
protected:
  void SetUp() override {
    open(TEXSNOW_LIBRARY, "TexSnow");
    set(new DefPluginParam("thickness", &thick));
  }
  AColor facing(float y) {
    rc.normal = Vector(std::sqrt(std::max(0.0f, 1.0f - y * y)), y, 0.0f);
    return at(Vector(0.2f, 0.4f, 0.1f));
  }
  InputFloatTexture thick{1.0f};
};

TEST_F(TexSnowTest, CoverageOverTheNormal) {
  // Red runs from the surface's 0.5 to the snow's 1, green from 0 to 1, so
  // green is the coverage itself.
  struct Row {
    float y, thickness, coverage;
  };
  start();
  const double d = 2.5, up = 1.0 - 1.0 / (d * std::sqrt(d) * 2.0 + 1.0);
  EXPECT_NEAR(up, 0.8877, 1e-4);
  for (const Row &r : {Row{1.0f, 1.0f, float(up)}, Row{0.5f, 1.0f, 0.0f}, Row{0.0f, 1.0f, 0.0f},
                       Row{-1.0f, 1.0f, 0.0f}, Row{1.0f, 0.0f, 0.0f}, Row{0.6f, 1.0f, 0.0f},
                       Row{1.0f, 2.0f, float(2.0 * up)}}) {
    SCOPED_TRACE(testing::Message() << r.y << " " << r.thickness);
    thick.value = r.thickness;
    const AColor c = facing(r.y);
    if (r.y == 0.6f) {
      const double e = (0.6f - 0.5f) * 5.0f;
      EXPECT_NEAR(c.color.g, 1.0 - 1.0 / (e * std::sqrt(e) * 2.0 + 1.0), 1e-6);
      continue;
    }
    EXPECT_NEAR(c.color.g, r.coverage, 1e-6f);
    EXPECT_NEAR(c.color.r, 0.5f + 0.5f * r.coverage, 1e-6f);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
  }
  // At the threshold exactly and below it the surface colour, bit for bit.
  for (float y : {0.5f, 0.25f, 0.0f}) EXPECT_EQ(facing(y), AColor(0.5f, 0.0f, 0.0f, 1.0f)) << y;
  // Thickness 2 carries red past the snow's 1.
  thick.value = 2.0f;
  EXPECT_GT(facing(1.0f).color.r, 1.0f);
}

TEST_F(TexSnowTest, GradientIsZero) {
  start();
  rc.normal = Vector(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(gradientAt(Vector(0.3f, 0.2f, 0.1f), Vector(0.01f, 0.01f, 0.01f)), Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(TexSnowTest, BoundsHoldEveryThickness) {
  thick.lo = -1.0f;
  thick.hi = 3.0f;
  start();
  std::mt19937 random(1201);
  std::uniform_real_distribution<float> y(-1.0f, 1.0f), c(-1.0f, 3.0f);
  for (int i = 0; i < 200; i++) {
    thick.value = c(random);
    rc.normal = Vector(0.0f, y(random), 0.0f);
    gen->uvw = Vector(0.1f, 0.2f, 0.3f);
    rc.nextStamp();
    expectInsideOwnBounds(tex, rc);
  }
}

} // namespace
