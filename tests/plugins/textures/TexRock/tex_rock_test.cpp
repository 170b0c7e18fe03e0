// TexRock: the band against the shared noise computed here, a threshold
// continuous over the mix ratio, the grain size clamp and the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plugins/textures/base/perlin_noise.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

class TexRockTest : public LoadedTextureTest {
protected:
  void SetUp() override {
    open(TEXROCK_LIBRARY, "TexRock");
    set(new DefIntParam("use_3d_mapping", 0));
    reference.init();
  }
  // t of the noise at p with noise scale s, as the pattern samples it.
  float level(const Vector &p, float s) const {
    return (float(reference.noise(NoiseParams(), p.x / s, p.y / s, p.z / s)) + 1.0f) * 0.5f;
  }
  // The threshold recovered from the red channel inside a band of width 2,
  // which holds every level.
  float thresholdAt(float mix) {
    scope.reset();
    set(new DefFloatParam("diffusion", 2.0f));
    set(new DefFloatParam("mix_ratio", mix));
    start();
    const Vector p(0.013f, 0.021f, 0.037f);
    const float x = (at(p).color.r - 1.0f) / (0.235f - 1.0f);
    return level(p, 0.02f) - 2.0f * (x - 0.5f);
  }
  PerlinNoise reference;
};

TEST_F(TexRockTest, ThresholdIsContinuousOverTheMixRatio) {
  EXPECT_NEAR(thresholdAt(0.0f), 0.0f, 1e-5f);
  EXPECT_NEAR(thresholdAt(0.5f), 0.55f, 1e-5f);
  EXPECT_NEAR(thresholdAt(1.0f), 1.0f, 1e-5f);
  // The middle piece carries 0.3 to 0.7 onto 0.4 to 0.6 of the ratio.
  EXPECT_NEAR(thresholdAt(0.3f), 0.44f, 1e-5f);
  EXPECT_NEAR(thresholdAt(0.7f), 0.64f, 1e-5f);
  float last = thresholdAt(0.0f);
  for (int i = 1; i <= 100; i++) {
    const float now = thresholdAt(i * 0.01f);
    EXPECT_GE(now, last - 1e-5f) << i;
    EXPECT_LT(now - last, 0.02f) << i;
    last = now;
  }
}

TEST_F(TexRockTest, HardEdgeAndSoftBand) {
  set(new DefFloatParam("diffusion", 0.0f));
  start();
  std::mt19937 random(1202);
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
  const AColor c1(0.235f, 0.0f, 0.0f, 1.0f), c2(1.0f, 1.0f, 1.0f, 1.0f);
  for (int i = 0; i < 100; i++) {
    const Vector p(coord(random), coord(random), coord(random));
    EXPECT_EQ(at(p), level(p, 0.02f) < 0.55f ? c2 : c1);
  }
  scope.reset();
  set(new DefFloatParam("diffusion", 0.4f));
  start();
  for (int i = 0; i < 100; i++) {
    const Vector p(coord(random), coord(random), coord(random));
    const float t = level(p, 0.02f);
    const float x = std::clamp((t - 0.55f) / 0.4f + 0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(at(p).color.r, 1.0f - x + 0.235f * x, 1e-5f);
  }
}

TEST_F(TexRockTest, GrainSizeClampAndBounds) {
  for (float g : {0.0f, -3.0f}) {
    scope.reset();
    set(new DefFloatParam("grain_size", g));
    start();
    const AColor c = at(Vector(0.3f, 0.1f, 0.2f));
    EXPECT_FALSE(std::isnan(c.color.r)) << g;
  }
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.235f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(1.0f, 1.0f, 1.0f, 1.0f));
  std::mt19937 random(1203);
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
  for (int i = 0; i < 100; i++) {
    gen->uvw = Vector(coord(random), coord(random), coord(random));
    rc.nextStamp();
    expectInsideOwnBounds(tex, rc);
  }
}

} // namespace
