// TexMarble: plain bands by formula, the noise-bent level against a sum of
// the shared noise's octaves, the undefined depths, and its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plugins/textures/base/perlin_noise.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

// The red channel of the default colours (vein 0.3, filler 1) at level t.
float marbleBandRed(float t) {
  const float s = std::sin(float(double(t) - std::floor(double(t))) * 3.14159f);
  if (s < 0.1f) return 0.3f;
  const float d = (s - 0.1f) / 0.9f;
  if (d >= 2.0f) return 1.0f;
  const float g = std::sin(d / 0.5f * 0.25f * 1.57079f) * 1.5f;
  return 0.3f * (1.0f - g) + g;
}

class TexMarbleTest : public LoadedTextureTest {
protected:
  void SetUp() override {
    open(TEXMARBLE_LIBRARY, "TexMarble");
    set(new DefIntParam("use_3d_mapping", 0));
  }
  InputFloatTexture zero{0.0f};
};

TEST_F(TexMarbleTest, NoAmplitudeGivesPlainBands) {
  InputFloatTexture depth(5.0f);
  set(new DefPluginParam("amplitude", &zero));
  set(new DefPluginParam("depth_min", &depth));
  start();
  for (float v : {0.0f, 0.03f, 0.2f, 0.5f, 0.77f, 1.0f, -2.4f}) {
    const AColor a = at(Vector(0.0f, v, 0.0f)), b = at(Vector(3.7f, v, -1.2f));
    EXPECT_EQ(a, b) << v;
    EXPECT_NEAR(a.color.r, marbleBandRed(v), 1e-6f) << v;
  }
  EXPECT_EQ(at(Vector(0.0f, 2.0f, 0.0f)), AColor(0.3f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(depth.calls, 0);
}

TEST_F(TexMarbleTest, LevelBentByTheNoiseOctaves) {
  start();
  PerlinNoise reference;
  reference.init();
  const NoiseParams block;
  std::mt19937 random(1116);
  std::uniform_real_distribution<float> coord(-4.0f, 4.0f);
  for (int i = 0; i < 50; i++) {
    const Vector p(coord(random), coord(random), coord(random));
    double f = 1.0, a = 1.0, sum = 0.0, total = 0.0;
    for (int k = 0; k < 10; k++, f *= 1.5, a *= 0.707f) {
      sum += a * reference.noise(block, p.x * 0.5 * f, 0.5 * p.y * f, p.z * 0.5 * f);
      total += a;
    }
    const float t = p.y + 3.0f * 1.5f * float(sum / total);
    EXPECT_NEAR(at(p).color.r, marbleBandRed(t), 1e-5f);
  }
  // Points apart in w alone differ through the noise.
  int differ = 0;
  for (int i = 0; i < 20; i++) differ += at(Vector(0.3f, 0.1f * i, 0.0f)) != at(Vector(0.3f, 0.1f * i, 1.7f));
  EXPECT_GT(differ, 0);
}

TEST_F(TexMarbleTest, UndefinedSettingsAreDefined) {
  // No octave at all keeps the plain bands; a zero diffusion is a hard edge;
  // a width of 1 or more leaves the fade only where s reaches 1.
  struct Row {
    float depthMin, depthMax, diffusion, width, v, red;
  };
  InputFloatTexture dmin, dmax, diff, width;
  set(new DefPluginParam("depth_min", &dmin));
  set(new DefPluginParam("depth_max", &dmax));
  set(new DefPluginParam("diffusion", &diff));
  set(new DefPluginParam("vein_width", &width));
  start();
  for (const Row &r : {Row{0.0f, 1.0f, 0.5f, 0.1f, 0.5f, marbleBandRed(0.5f)},
                       Row{-8.0f, 2.0f, 0.5f, 0.1f, 0.3f, marbleBandRed(0.3f)},
                       Row{0.0f, 0.0f, 0.0f, 0.1f, 0.5f, 1.0f}, Row{0.0f, 0.0f, -1.0f, 0.1f, 0.5f, 1.0f},
                       Row{0.0f, 0.0f, 0.5f, 1.0f, 0.3f, 0.3f}, Row{0.0f, 0.0f, 0.5f, 3.0f, 0.5f, 1.04246f}}) {
    SCOPED_TRACE(testing::Message() << r.depthMin << " " << r.depthMax << " " << r.diffusion << " " << r.width);
    dmin.value = r.depthMin;
    dmax.value = r.depthMax;
    diff.value = r.diffusion;
    width.value = r.width;
    const AColor c = at(Vector(0.4f, r.v, 0.9f));
    EXPECT_FALSE(std::isnan(c.color.r));
    EXPECT_NEAR(c.color.r, r.red, 1e-4f);
  }
  // A huge depth is bounded work, not a stall.
  dmax.value = 1e9f;
  EXPECT_FALSE(std::isnan(at(Vector(0.4f, 0.3f, 0.9f)).color.r));
}

TEST_F(TexMarbleTest, BoundsHoldTheContrastOvershoot) {
  AColor lo, hi;
  InputFloatTexture contrast(1.0f);
  set(new DefPluginParam("contrast", &contrast));
  set(new DefPluginParam("amplitude", &zero));
  start();
  tex->getTexColorBounds(lo, hi);
  EXPECT_LE(lo.color.r, 0.3f);
  EXPECT_GE(hi.color.r, 1.0f);
  std::mt19937 random(1117);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 200; i++) {
    contrast.value = unit(random);
    gen->uvw = Vector(0.0f, unit(random), 0.0f);
    rc.nextStamp();
    expectInsideOwnBounds(tex, rc);
  }
}

} // namespace
