// TexGrid as the plug-in manager loads it: lines and fill at points, the
// inclusive fill border, and the filtered coverage against a brute-force
// average over the footprint.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;

namespace {

// The fill fraction of one axis over [x - f/2, x + f/2] from n midpoint
// samples of the fill indicator; the cell's fill is a product of the two
// axes', so the area average is the product of the two.
double gridAxisAverage(double x, double f, double width, int n) {
  const double half = width * 0.5;
  int fill = 0;
  for (int i = 0; i < n; i++) {
    const double p = x + f * ((i + 0.5) / n - 0.5);
    const double frac = p - std::floor(p);
    fill += frac >= half && frac <= 1.0 - half;
  }
  return double(fill) / n;
}

class TexGridTest : public LoadedTextureTest {
protected:
  void SetUp() override { open(TEXGRID_LIBRARY, "TexGrid"); }
  // The fill fraction h: with the default colours the red channel is 1 - h.
  float fillAt(float u, float v, float fu = 0.0f, float fv = 0.0f, int filtering = 0) {
    return 1.0f - at(Vector(u, v, 0.0f), Vector(fu, fv, 0.0f), filtering).color.r;
  }
};

TEST_F(TexGridTest, PointsOnLinesAndFill) {
  start();
  struct Row {
    float u, v, h;
  };
  for (const Row &r : {Row{0.5f, 0.5f, 1.0f}, Row{0.02f, 0.5f, 0.0f}, Row{-0.97f, 0.5f, 0.0f}, Row{0.05f, 0.5f, 1.0f},
                       Row{0.95f, 0.5f, 1.0f}, Row{0.5f, 0.96f, 0.0f}, Row{3.5f, -2.5f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
    EXPECT_EQ(fillAt(r.u, r.v), r.h);
  }
  EXPECT_EQ(at(Vector(0.5f, 0.5f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(at(Vector(0.02f, 0.5f, 0.0f)), AColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(TexGridTest, FilteredCoverageIsTheAreaAverage) {
  start();
  for (float u : {0.5f, 0.13f, -2.7f}) EXPECT_NEAR(fillAt(u, 0.4f, 1.0f, 1.0f, 1), 0.81f, 1e-5f) << u;
  std::mt19937 random(1126);
  std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f), size(0.01f, 2.5f);
  for (int i = 0; i < 30; i++) {
    const float u = coordinate(random), v = coordinate(random), fu = size(random), fv = size(random);
    SCOPED_TRACE(testing::Message() << u << " " << v << " " << fu << " " << fv);
    const double brute = gridAxisAverage(u, fu, 0.1, 100000) * gridAxisAverage(v, fv, 0.1, 100000);
    EXPECT_NEAR(fillAt(u, v, fu, fv, 1), brute, 1e-3);
  }
  // A zero footprint is the point lookup.
  EXPECT_EQ(fillAt(0.02f, 0.5f, 0.0f, 0.3f, 1), 0.0f);
}

TEST_F(TexGridTest, WidthsZeroAndOne) {
  set(new DefFloatParam("u_width", 0.0f));
  set(new DefFloatParam("v_width", 0.0f));
  start();
  for (int filtering : {0, 1}) {
    EXPECT_EQ(fillAt(0.0f, 0.0f, 0.3f, 0.2f, filtering), 1.0f);
    EXPECT_EQ(fillAt(0.7f, 0.99f, 0.3f, 0.2f, filtering), 1.0f);
  }
  set(new DefFloatParam("u_width", 1.0f));
  hooks->frameBegin(&renderer);
  EXPECT_EQ(fillAt(0.3f, 0.3f), 0.0f);
  EXPECT_EQ(fillAt(0.5f, 0.3f), 1.0f);
  EXPECT_EQ(fillAt(0.5f, 0.3f, 0.2f, 0.2f, 1), 0.0f);
}

TEST_F(TexGridTest, ColoursAndBounds) {
  InputTexture line(AColor(1.0f, 0.0f, 0.0f, 0.5f)), fill(AColor(0.0f, 0.0f, 1.0f, 1.0f));
  fill.lo = AColor(0.0f, 0.0f, 0.2f, 0.9f);
  set(new DefPluginParam("line_color", &line));
  set(new DefPluginParam("fill_color", &fill));
  start();
  const AColor c = at(Vector(0.5f, 0.5f, 0.0f), Vector(1.0f, 1.0f, 0.0f), 1);
  EXPECT_NEAR(c.color.r, 0.19f, 1e-5f);
  EXPECT_NEAR(c.color.b, 0.81f, 1e-5f);
  EXPECT_NEAR(c.alpha, 0.19f * 0.5f + 0.81f, 1e-5f);
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.5f));
  EXPECT_EQ(hi, AColor(1.0f, 0.0f, 1.0f, 1.0f));
}

} // namespace
