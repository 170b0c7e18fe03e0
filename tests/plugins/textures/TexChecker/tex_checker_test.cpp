// TexChecker as the plug-in manager loads it: its descriptor and table, the
// board, contrast, the exact box filter against an independent integration,
// the bounds, the gradient, the common adjustments and the shared noise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;

namespace {

// 1 on the white cells of the board (cells of half a unit, white at the
// origin), by the library's definition of floor.
double boardValue(double u, double v) {
  // Doubling turns half-unit cells into whole numbers, and an even sum is white: (0.6, 0.1) gives
  // 1 + 0, odd, so black; (-0.1, -0.1) gives -2, so white.
  const double s = std::floor(2.0 * u) + std::floor(2.0 * v);
  return std::fmod(std::fabs(s), 2.0) == 0.0 ? 1.0 : 0.0;
}

// The mean of the board over the box of half-widths (fu/2, fv/2) around uv,
// summed cell by cell from the overlap of the box with each cell.
double boxMeanByCells(double u, double v, double fu, double fv) {
  const double u0 = u - 0.5 * fu, u1 = u + 0.5 * fu, v0 = v - 0.5 * fv, v1 = v + 0.5 * fv;
  double white = 0.0;
  for (double i = std::floor(2.0 * u0); i <= std::floor(2.0 * u1); i += 1.0) {
    // The box is clipped to column i. When the box ends exactly on a cell edge, the last column
    // has no width and the test for b > a drops it.
    const double a = std::fmax(u0, 0.5 * i), b = std::fmin(u1, 0.5 * (i + 1.0));
    for (double j = std::floor(2.0 * v0); j <= std::floor(2.0 * v1); j += 1.0) {
      const double c = std::fmax(v0, 0.5 * j), d = std::fmin(v1, 0.5 * (j + 1.0));
      // A box 0.2 by 0.1 around (0.5, 0.25) covers 0.1 of a white and 0.1 of a black column. White
      // is then 0.1 * 0.1 = 0.01, and over the area 0.02 the mean is 0.5.
      if (b > a && d > c && std::fmod(std::fabs(i + j), 2.0) == 0.0) white += (b - a) * (d - c);
    }
  }
  // Both widths must be above 0; the caller draws them from 0.01 upwards.
  return white / (fu * fv);
}

// The same mean from n x n midpoint samples of the board.
double boxMeanBySamples(double u, double v, double fu, double fv, int n) {
  double sum = 0.0;
  // Samples sit in the middle of their strips, so none lies on the rim of the box: for n = 2 they
  // are at -0.25 and 0.25 of the width.
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) sum += boardValue(u + fu * ((i + 0.5) / n - 0.5), v + fv * ((j + 0.5) / n - 0.5));
  // Widening n first keeps the product out of int arithmetic, which would overflow for large n.
  return sum / (double(n) * n);
}

// The board depends on u and v only, so this fixture's at() takes those two and sets w to 0. By
// default it makes a point lookup with an empty footprint.
class TexCheckerTest : public LoadedTextureTest {
protected:
  void SetUp() override { open(TEXCHECKER_LIBRARY, "TexChecker"); }
  AColor at(float u, float v, float fu = 0.0f, float fv = 0.0f, int filtering = 0) {
    return LoadedTextureTest::at(Vector(u, v, 0.0f), Vector(fu, fv, 0.0f), filtering);
  }
};

// The default tolerance of 0 demands equal values, and a NaN in any channel fails as well.
void expectBoardColor(const AColor &c, float r, float g, float b, float a, float tol = 0.0f) {
  EXPECT_NEAR(c.color.r, r, tol);
  EXPECT_NEAR(c.color.g, g, tol);
  EXPECT_NEAR(c.color.b, b, tol);
  EXPECT_NEAR(c.alpha, a, tol);
}

TEST_F(TexCheckerTest, DescriptorAndTable) {
  PluginLibDesc *lib = libs.load(LumoTest::inBuild(TEXCHECKER_LIBRARY));
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "TexChecker");
  EXPECT_STREQ(lib->getDescription(), "Checker-board Texture plugin for Lumo");
  // Called without an array, the function still reports how many plug-ins the library holds.
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  auto *desc = static_cast<LumoPluginDesc *>(libs.plugins()->findPluginDescByName("TexChecker"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 2004110502u);
  // Only the first two ids may be answered with yes; the others check that the descriptor does not
  // accept everything.
  for (uint64_t id : {0x77780002ull, 0x7776FFFFull, 0x77780003ull, 0x7782F8E5ull, 0x77780005ull})
    EXPECT_EQ(desc->supportsInterface(id), id == 0x77780002ull || id == 0x7776FFFFull) << std::hex << id;
  const LumoParameterListDesc *table = desc->getParamDesc();
  ASSERT_NE(table, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < table->getNumParams(); i++) names.push_back(table->getParamName(i));
  const std::vector<std::string> expected = {"compatibility_with",
                                             "alpha_from_intensity",
                                             "invert",
                                             "invert_alpha",
                                             "color_mult",
                                             "color_offset",
                                             "alpha_mult",
                                             "alpha_offset",
                                             "nouvw_color",
                                             "color",
                                             "out_transparency",
                                             "out_alpha",
                                             "out_intensity",
                                             "uvwgen",
                                             "placement_type",
                                             "u",
                                             "v",
                                             "w",
                                             "h",
                                             "jitter",
                                             "tile_u",
                                             "tile_v",
                                             "uv_noise_on",
                                             "uv_noise_animate",
                                             "uv_noise_amount",
                                             "uv_noise_levels",
                                             "uv_noise_size",
                                             "un_noise_phase",
                                             "white_color",
                                             "black_color",
                                             "contrast"};
  // The vectors are compared whole, so a parameter that is missing, added or moved fails the test.
  EXPECT_EQ(names, expected);
  // The texture's own three parameters carry neither a default nor a help text, and the table
  // reports both as null.
  for (const char *own : {"white_color", "black_color", "contrast"}) {
    const int i = table->findParam(own);
    EXPECT_EQ(table->getParamDefault(i), nullptr) << own;
    EXPECT_EQ(table->getParamHelp(i), nullptr) << own;
  }
}

TEST_F(TexCheckerTest, BoardCellsWithTheDefaults) {
  start();
  struct Row {
    float u, v, value;
  };
  // A cell owns its lower edge: u = 0.5 gives floor(1) = 1 and is already black, as is -0.5 with
  // -1, while -0.6 gives -2 and is white. Alpha follows the value too, since an unset black is
  // fully transparent.
  for (const Row &r : {Row{0.1f, 0.1f, 1}, Row{0.6f, 0.1f, 0}, Row{-0.1f, 0.1f, 0}, Row{0.6f, 0.6f, 1},
                       Row{-0.1f, -0.1f, 1}, Row{0.5f, 0.0f, 0}, Row{-0.5f, 0.0f, 0}, Row{-0.6f, 0.0f, 1}}) {
    SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
    expectBoardColor(at(r.u, r.v), r.value, r.value, r.value, r.value);
  }
}

TEST_F(TexCheckerTest, ContrastZeroIsTheMeanInPointAndFilteredLookups) {
  set(new DefRealParam("contrast", 0.0));
  start();
  for (int filtering : {0, 1}) {
    SCOPED_TRACE(filtering);
    // With contrast 0 the cell's value s cancels out: s + (0.5 - s) = 0.5. The points lie in both
    // white and black cells, so a lookup that skipped the contrast would give 1 or 0.
    for (float u : {0.1f, 0.6f, -0.3f}) expectBoardColor(at(u, 0.2f, 0.05f, 0.3f, filtering), 0.5f, 0.5f, 0.5f, 0.5f);
  }
}

TEST_F(TexCheckerTest, ContrastExtrapolatesAndInputsMix) {
  set(new DefAColorParam("white_color", AColor(1.0f, 0.5f, 0.0f, 1.0f)));
  set(new DefAColorParam("black_color", AColor(0.0f, 0.5f, 1.0f, 0.5f)));
  set(new DefRealParam("contrast", 2.0));
  start();
  // l = s + (0.5 - s)(1 - k): 1.5 on white, -0.5 on black.
  expectBoardColor(at(0.1f, 0.1f), 1.5f, 0.5f, -0.5f, 1.25f, 1e-6f);
  // White weighs -0.5 and black 1.5, and nothing is clamped: red is -0.5 * 1 + 1.5 * 0 = -0.5, and
  // alpha is -0.5 * 1 + 1.5 * 0.5 = 0.25.
  expectBoardColor(at(0.6f, 0.1f), -0.5f, 0.5f, 1.5f, 0.25f, 1e-6f);
}

TEST_F(TexCheckerTest, FilteredLookupCases) {
  start();
  struct Row {
    float u, v, fu, fv, s, tol;
  };
  // A box inside one cell gives that cell, and one centred on an edge gives half. A width of 1, 2
  // or 3 covers whole periods of the board, so the mean is 0.5 wherever the box lies. A negative
  // width is accepted, and a NaN width gives exactly 0 in all channels.
  for (const Row &r : {Row{0.25f, 0.25f, 0.1f, 0.1f, 1.0f, 1e-6f}, Row{0.75f, 0.25f, 0.1f, 0.1f, 0.0f, 1e-6f},
                       Row{0.5f, 0.25f, 0.2f, 0.1f, 0.5f, 1e-5f}, Row{0.37f, 0.11f, 1.0f, 0.3f, 0.5f, 1e-6f},
                       Row{0.37f, 0.11f, 0.2f, 3.0f, 0.5f, 1e-6f}, Row{-5.2f, 7.9f, 2.0f, 0.7f, 0.5f, 1e-6f},
                       Row{0.25f, 0.25f, -0.1f, 0.1f, 1.0f, 1e-6f}, Row{0.25f, 0.25f, NAN, 0.1f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << r.u << " " << r.v << " " << r.fu << " " << r.fv);
    const AColor c = at(r.u, r.v, r.fu, r.fv, 1);
    expectBoardColor(c, r.s, r.s, r.s, r.s, r.tol);
  }
}

TEST_F(TexCheckerTest, ZeroFootprintGivesThePointValue) {
  start();
  for (float u : {0.1f, 0.6f, -0.1f, 0.5f}) {
    SCOPED_TRACE(u);
    // One component of 0 is enough to fall back to the point value, and so are two tiny ones. At u
    // = 0.5 this matters: a box of 1e-7 across the edge would average to 0.5, where the point
    // value is 0.
    for (const Vector fp : {Vector(0.0f, 0.0f, 0.0f), Vector(0.3f, 0.0f, 0.0f), Vector(1e-7f, 1e-7f, 0.0f)}) {
      const AColor filtered = at(u, 0.1f, fp.x, fp.y, 1), point = at(u, 0.1f);
      EXPECT_EQ(filtered, point);
    }
  }
}

// The box reaches half a footprint component each side of the point in u
// and v; the library's filter against the cell-by-cell integral.
TEST_F(TexCheckerTest, FilteredEqualsTheBoxIntegral) {
  start();
  // A fixed seed repeats the same boxes on each run, so a failure can be reproduced from its
  // trace.
  std::mt19937 random(20261217);
  // Coordinates on both sides of 0 test the rounding of negative cells, and sizes up to 3 give
  // boxes that span several periods.
  std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f), size(0.01f, 3.0f);
  for (int i = 0; i < 200; i++) {
    const float u = coordinate(random), v = coordinate(random), fu = size(random), fv = size(random);
    SCOPED_TRACE(testing::Message() << u << " " << v << " " << fu << " " << fv);
    EXPECT_NEAR(at(u, v, fu, fv, 1).color.r, boxMeanByCells(u, v, fu, fv), 1e-5);
  }
}

TEST_F(TexCheckerTest, FilteredEqualsABruteForceAverage) {
  start();
  struct Row {
    float u, v, fu, fv;
  };
  for (const Row &r : {Row{0.3f, 0.7f, 0.45f, 0.8f}, Row{-1.1f, 0.2f, 1.3f, 0.15f}}) {
    SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
    // Only samples in the strips along cell edges can be wrong, and a strip is 1/1000 of the box
    // wide. That is why the tolerance is looser than for the cell-by-cell integral.
    EXPECT_NEAR(at(r.u, r.v, r.fu, r.fv, 1).color.r, boxMeanBySamples(r.u, r.v, r.fu, r.fv, 1000), 1e-3);
  }
}

TEST_F(TexCheckerTest, BoundsAreTheColoursRangeWithoutContrast) {
  start();
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  // An unset black is transparent black in the bounds as in evaluation, so
  // the value at a black cell lies inside them.
  expectBoardColor(lo, 0.0f, 0.0f, 0.0f, 0.0f);
  expectBoardColor(hi, 1.0f, 1.0f, 1.0f, 1.0f);
  // The point (0.6, 0.1) lies in a black cell, where alpha is at its lowest.
  EXPECT_GE(at(0.6f, 0.1f).alpha, lo.alpha);
}

TEST_F(TexCheckerTest, BoundsOfSetColoursIgnoreContrast) {
  set(new DefAColorParam("white_color", AColor(0.8f, 0.2f, 0.4f, 1.0f)));
  set(new DefAColorParam("black_color", AColor(0.1f, 0.3f, 0.9f, 0.5f)));
  set(new DefRealParam("contrast", 3.0));
  start();
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  // The range is taken per channel, so one bound can mix both colours: red 0.1 comes from black,
  // green 0.2 from white.
  expectBoardColor(lo, 0.1f, 0.2f, 0.4f, 0.5f);
  expectBoardColor(hi, 0.8f, 0.3f, 0.9f, 1.0f);
}

TEST_F(TexCheckerTest, GradientIsTheNegatedQuotientAndZeroAlongW) {
  start();
  rc.filtering = 0;
  struct Row {
    Vector uvw, fp, expected;
  };
  // Point lookups: a step across the edge at u = 0.5 from white to black
  // falls by 1 over 0.2; one inside a cell does not change.
  for (const Row &r : {Row{Vector(0.4f, 0.1f, 0.3f), Vector(0.2f, 0.1f, 0.7f), Vector(5.0f, 0.0f, 0.0f)},
                       Row{Vector(0.1f, 0.4f, 0.0f), Vector(0.1f, 0.2f, 0.0f), Vector(0.0f, 5.0f, 0.0f)},
                       Row{Vector(0.1f, 0.1f, 0.0f), Vector(0.1f, 0.1f, 0.0f), Vector(0.0f, 0.0f, 0.0f)},
                       Row{Vector(0.4f, 0.1f, 0.0f), Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f)}}) {
    SCOPED_TRACE(testing::Message() << r.uvw.x << " " << r.uvw.y);
    // From u = 0.4 to 0.6 the value goes from 1 to 0, a quotient of -5, which is returned negated
    // as 5. The last row has no footprint and must give 0 instead of a division by zero.
    const Vector g = gradientAt(r.uvw, r.fp);
    EXPECT_NEAR(g.x, r.expected.x, 1e-4f);
    EXPECT_NEAR(g.y, r.expected.y, 1e-4f);
    // The first row has a footprint of 0.7 along w, and its gradient there must still be exactly
    // 0.
    EXPECT_EQ(g.z, 0.0f);
  }
}

TEST_F(TexCheckerTest, CompatibilityOrderOfInvertAndOffset) {
  set(new DefIntParam("invert", 1));
  set(new DefAColorParam("color_offset", AColor(0.2f, 0.2f, 0.2f, 0.0f)));
  start();
  // A white cell: 0 inverts after the offset (max(0, 1 - 1.2)), 1 before
  // it, 2 not at all; the bounds invert first whatever the value.
  struct Row {
    int compatibility;
    float value;
  };
  for (const Row &r : {Row{0, 0.0f}, Row{1, 0.2f}, Row{2, 1.2f}}) {
    SCOPED_TRACE(r.compatibility);
    set(new DefIntParam("compatibility_with", r.compatibility));
    // The compatibility value is changed after the render has started, so a new frame is begun
    // before the lookup.
    hooks->frameBegin(&renderer);
    EXPECT_NEAR(at(0.1f, 0.1f).color.r, r.value, 1e-6f);
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    // Inverting the range 0 to 1 gives 0 to 1 again, and the offset lifts it to 0.2 to 1.2 in all
    // three rows.
    EXPECT_NEAR(lo.color.r, 0.2f, 1e-6f);
    EXPECT_NEAR(hi.color.r, 1.2f, 1e-6f);
  }
}

TEST_F(TexCheckerTest, NoValidUVWIsTheNoUVWColourEvaluatedAnew) {
  set(new DefIntParam("invert", 1));
  start();
  gen->mappable = false;
  const AColor first = at(0.1f, 0.1f);
  // A colour of 0.5 looks the same inverted or not, but alpha does not: it stays 1 here, while the
  // inverted white cell below has alpha 0. So the inversion does not touch this colour.
  expectBoardColor(first, 0.5f, 0.5f, 0.5f, 1.0f);
  gen->mappable = true;
  // The same point and stamp: nothing was cached, so the board answers.
  expectBoardColor(tex->getTexColor(rc), 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(TexCheckerTest, ACheckerAndABitmapShareOneNoise) {
  ASSERT_NE(libs.load(LumoTest::inBuild(TEXBITMAP_LIBRARY)), nullptr);
  LumoPluginInterface *bitmap = libs.create("TexBitmap");
  ASSERT_NE(bitmap, nullptr);
  hooks->renderBegin(&renderer);
  bitmap->renderBegin(&renderer);
  auto *noise = static_cast<NoiseInterface *>(renderer.newInterface(LUtils::EXT_COMMON_TEXTURE_NOISE));
  ASSERT_NE(noise, nullptr);
  // One reference for each texture that has begun rendering; the second one joined the object made
  // by the first.
  EXPECT_EQ(noise->refCount, 2);
  // The first texture to end gives back only its own reference, so the noise stays registered for
  // the other.
  hooks->renderEnd(&renderer);
  EXPECT_EQ(renderer.newInterface(LUtils::EXT_COMMON_TEXTURE_NOISE), noise);
  EXPECT_EQ(noise->refCount, 1);
  // This gives back the last reference, after which the renderer no longer knows the noise. The
  // pointer must not be read from here on.
  bitmap->renderEnd(&renderer);
  EXPECT_EQ(renderer.newInterface(LUtils::EXT_COMMON_TEXTURE_NOISE), nullptr);
}

} // namespace
