// TexCloth as the plug-in manager loads it: the weave with its defaults, the
// band edges, the waves, the width spread against the noise tables and the
// widths whose arch has no length.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;

namespace {

constexpr float clothTestPi = 3.1415927f;

class TexClothTest : public LoadedTextureTest {
protected:
  void SetUp() override { open(TEXCLOTH_LIBRARY, "TexCloth"); }
  AColor at(float u, float v) { return LoadedTextureTest::at(Vector(u, v, 0.0f)); }
};

// The arch of a thread at offset d across it and s along it.
float clothArchTest(float d, float s) { return std::sqrt(1.0f - d * d) * float(std::sin(double(clothTestPi * s))); }

TEST_F(TexClothTest, DefaultWeave) {
  start();
  // A u thread (a in [0, 0.375)) between the v bands: white by its arch.
  const float k = clothArchTest(0.0f, (0.7f - 0.375f) / (1.0f - 0.375f));
  const AColor centre = at(0.1875f, 0.7f);
  EXPECT_NEAR(centre.color.r, k, 1e-6f);
  EXPECT_EQ(centre.alpha, 1.0f);
  struct Row {
    float u, v;
    bool thread;
  };
  // Band edges of the u threads, 0.375 wide each, and the gaps between them;
  // a = 0.5 exactly is no thread, nor is b = 0.5 a v thread.
  for (const Row &r :
       {Row{0.37f, 0.45f, true}, Row{0.38f, 0.45f, false}, Row{0.45f, 0.45f, false}, Row{0.5f, 0.45f, false},
        Row{0.51f, 0.45f, true}, Row{0.87f, 0.45f, true}, Row{0.88f, 0.45f, false}, Row{0.2f, 0.45f, true}}) {
    SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
    const AColor c = at(r.u, r.v);
    if (r.thread) EXPECT_GT(c.color.r, 0.0f);
    else EXPECT_EQ(c, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  }
  // Where a v thread lies on top of a u thread: black.
  EXPECT_EQ(at(0.1875f, 0.1f), AColor(0.0f, 0.0f, 0.0f, 1.0f));
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(TexClothTest, VThreadAtTheUpperBandEdge) {
  set(new DefAColorParam("v_color", AColor(0.0f, 0.0f, 1.0f, 1.0f)));
  start();
  EXPECT_EQ(at(0.45f, 0.5f), AColor(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_GT(at(0.45f, 0.51f).color.b, 0.0f);
  EXPECT_GT(at(0.45f, 0.2f).color.b, 0.0f);
}

TEST_F(TexClothTest, UWaveShiftsAlongU) {
  set(new DefRealParam("u_wave", 0.1));
  start();
  // The pattern at (u, v) is the unbent one at u - 0.1 sin(6.28318 v); at
  // v = 100.7 the constant's distance from 2 pi moves the wave by about
  // 1e-4 in the value.
  for (float v : {0.7f, 100.7f}) {
    SCOPED_TRACE(v);
    const float u = 0.1875f;
    const float x = u - 0.1f * float(std::sin(double(v * 6.28318f)));
    const float b = v - std::trunc(v);
    const float s = (b - 0.375f) / (1.0f - 0.375f);
    const float d = std::fabs(0.1875f - x) / 0.1875f;
    EXPECT_NEAR(at(u, v).color.r, clothArchTest(d, s), 1e-6f);
  }
}

// The upper band edges a < uh + 0.5 and b < vh + 0.5 are tested in double:
// with a width of 0.75 + 2^-24 the sum rounds to 0.875 in single precision,
// so a cell coordinate of exactly 0.875 still lies on the thread's edge.
TEST_F(TexClothTest, UpperBandEdgesAreTestedInDouble) {
  const double width = 0.75 + std::ldexp(1.0, -24);
  set(new DefAColorParam("v_color", AColor(0.0f, 0.0f, 1.0f, 1.0f)));
  struct Row {
    const char *name;
    float u, v;
    int channel;
  };
  start();
  for (const Row &r : {Row{"u_width", 0.875f, 0.45f, 0}, Row{"v_width", 0.45f, 0.875f, 2}}) {
    SCOPED_TRACE(r.name);
    set(new DefRealParam("u_width", 0.75));
    set(new DefRealParam("v_width", 0.75));
    hooks->frameBegin(&renderer);
    // Exactly on the edge of the default width: the gap.
    EXPECT_EQ(at(r.u, r.v), AColor(0.0f, 0.0f, 0.0f, 1.0f));
    set(new DefRealParam(r.name, width));
    hooks->frameBegin(&renderer);
    EXPECT_GT(at(r.u, r.v).color[r.channel], 1e-5f);
  }
}

// The spread lowers the u width by w and the v width by the spread less w,
// w from the noise at a fifth of the point: the band edges move so.
TEST_F(TexClothTest, WidthSpreadLowersTheWidthsByItsAmount) {
  const float spread = 0.3f;
  set(new DefRealParam("width_spread", spread));
  set(new DefAColorParam("v_color", AColor(0.0f, 0.0f, 1.0f, 1.0f)));
  start();
  PerlinNoise tables;
  tables.init();
  NoiseParams unit;
  const float u0 = 0.3f, v0 = 0.45f;
  const float nw = float(tables.noise(unit, u0 * 0.2f, v0 * 0.2f, 0.0));
  const float omega = (nw + 1.0f) * 0.5f * spread;
  const float uEdge = (0.75f - omega) * 0.5f, vEdge = (0.75f - (spread - omega)) * 0.5f;
  ASSERT_GT(omega, 0.01f);
  ASSERT_LT(omega, spread - 0.01f);
  const float step = 2e-3f;
  // u threads: red; the gap: black. v threads: blue.
  EXPECT_GT(at(uEdge - step, v0).color.r, 0.0f);
  EXPECT_EQ(at(uEdge + step, v0).color.r, 0.0f);
  EXPECT_GT(at(0.45f, vEdge - step).color.b, 0.0f);
  EXPECT_EQ(at(0.45f, vEdge + step).color.b, 0.0f);
}

// Widths of exactly 2 leave the arch no length: it takes its middle, so the
// value stays a number.
TEST_F(TexClothTest, ArchWithoutLengthTakesItsMiddle) {
  set(new DefRealParam("u_width", 2.0));
  set(new DefAColorParam("v_color", AColor(0.0f, 0.0f, 1.0f, 1.0f)));
  start();
  // A v thread on its centre line (b = 0.75 / 4) with s = 0.5: its colour.
  const AColor c = at(0.2f, 0.1875f);
  EXPECT_EQ(c, AColor(0.0f, 0.0f, 1.0f, 1.0f));
  for (float u : {0.0f, 0.3f, 0.6f, 0.9f})
    for (float v : {0.0f, 0.2f, 0.55f, 0.8f}) EXPECT_FALSE(std::isnan(at(u, v).color.b)) << u << " " << v;
}

// A thread's arch never goes below 0: at a = 0.5 exactly (no u thread
// there) the v thread below it stands before its arch begins, and widths
// above 1 put arch positions before the start of theirs. Either gives the
// gap colour, never a colour beyond it. A bright spread above 1 pulls the
// threads past the gap colour, which the bounds then hold.
TEST_F(TexClothTest, ValuesStayWithinTheirColoursAndBounds) {
  set(new DefAColorParam("u_color", AColor(1.0f, 0.0f, 0.0f, 1.0f)));
  set(new DefAColorParam("v_color", AColor(0.0f, 0.0f, 1.0f, 1.0f)));
  set(new DefAColorParam("gap_color", AColor(0.0f, 0.25f, 0.0f, 1.0f)));
  start();
  EXPECT_EQ(at(0.5f, 0.1f), AColor(0.0f, 0.25f, 0.0f, 1.0f));
  struct Row {
    const char *name;
    double value;
  };
  for (const Row &r : {Row{"u_width", 1.5}, Row{"v_width", 1.7}, Row{"bright_spread", 2.5}}) {
    SCOPED_TRACE(r.name);
    for (const char *name : {"u_width", "v_width"}) set(new DefRealParam(name, 0.75));
    set(new DefRealParam("bright_spread", 0.0));
    set(new DefRealParam(r.name, r.value));
    hooks->frameBegin(&renderer);
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    const bool spread = std::string(r.name) == "bright_spread";
    float least = 1.0f;
    for (int i = 0; i < 64; i++)
      for (int j = 0; j < 64; j++) {
        const AColor c = at((i + 0.5f) / 64.0f, (j + 0.5f) / 64.0f);
        for (int k = 0; k < 3; k++) {
          EXPECT_GE(c.color[k], lo.color[k] - 1e-6f) << i << " " << j;
          EXPECT_LE(c.color[k], hi.color[k] + 1e-6f) << i << " " << j;
          if (!spread) {
            EXPECT_GE(c.color[k], 0.0f) << i << " " << j;
          }
          least = std::fmin(least, c.color[k]);
        }
      }
    // Only the spread leaves the colours' own range.
    EXPECT_EQ(least < 0.0f, spread);
    if (!spread) {
      EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
      EXPECT_EQ(hi, AColor(1.0f, 0.25f, 1.0f, 1.0f));
    }
  }
}

TEST_F(TexClothTest, BrightSpreadPullsThreadsToTheGapColour) {
  set(new DefRealParam("bright_spread", 1.0));
  set(new DefAColorParam("gap_color", AColor(0.0f, 1.0f, 0.0f, 1.0f)));
  start();
  PerlinNoise tables;
  tables.init();
  NoiseParams unit;
  const float u = 0.1875f, v = 0.7f;
  const float beta = (float(tables.noise(unit, u, v, 0.0)) + 1.0f) * 0.5f;
  const float k = clothArchTest(0.0f, (v - 0.375f) / (1.0f - 0.375f));
  const AColor c = at(u, v);
  // The white thread becomes (1 - beta, 1, 1 - beta) before its arch.
  EXPECT_NEAR(c.color.r, (1.0f - beta) * k, 1e-5f);
  EXPECT_NEAR(c.color.g, 1.0f, 1e-6f);
  EXPECT_EQ(c.color.b, c.color.r);
}

} // namespace
