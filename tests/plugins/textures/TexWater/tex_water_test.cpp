// TexWater: the transforms against the plain DFT, the spectrum against the
// Python computation of ocean_spectrum.py, the periodic lookup, and the grid
// held per renderer with a count.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "plugins/textures/TexWater/ocean_fft.h"
#include "plugins/textures/TexWater/ocean_grid.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

// X[n] = sum x[k] e^(dir 2 pi i k n / L), over L for dir +1.
void waterNaiveDft(int dir, int length, const std::vector<double> &re, const std::vector<double> &im,
                   std::vector<double> &outRe, std::vector<double> &outIm) {
  // The outputs are cleared first because the loops below add into them.
  outRe.assign(length, 0.0);
  outIm.assign(length, 0.0);
  for (int n = 0; n < length; n++)
    for (int k = 0; k < length; k++) {
      // The direction only changes the sign of the sine, since the cosine is the same for both.
      const double a = 2.0 * M_PI * double(k) * n / length, c = std::cos(a), s = dir * std::sin(a);
      outRe[n] += re[k] * c - im[k] * s;
      outIm[n] += re[k] * s + im[k] * c;
    }
  // Only the +1 direction divides by the length, so a -1 transform followed by a +1 transform
  // gives back the input.
  if (dir == 1)
    for (int n = 0; n < length; n++) {
      outRe[n] /= length;
      outIm[n] /= length;
    }
}

std::vector<double> waterRandom(int count, unsigned seed) {
  // The seed fixes the sequence, so a failing case can be repeated. Callers pass different seeds
  // for the real and imaginary parts to keep the two unrelated.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> v(count);
  for (double &x : v) x = value(random);
  return v;
}

TEST(OceanFft, OneDimensionEqualsThePlainSum) {
  // Doubling from 4 covers each power of two up to 512, the side of the ocean grid.
  for (int length = 4; length <= 512; length *= 2)
    for (int dir : {-1, 1}) {
      std::vector<double> re = waterRandom(length, 31u + length), im = waterRandom(length, 77u + length), er, ei;
      // The reference has to be computed first, because fft1D overwrites re and im in place.
      waterNaiveDft(dir, length, re, im, er, ei);
      ASSERT_TRUE(fft1D(dir, length, re.data(), im.data()));
      for (int n = 0; n < length; n++) {
        EXPECT_NEAR(re[n], er[n], 1e-9) << length << " " << dir << " " << n;
        EXPECT_NEAR(im[n], ei[n], 1e-9) << length << " " << dir << " " << n;
      }
    }
}

TEST(OceanFft, TwoDimensionsEqualThePlainSumAndRoundTrip) {
  // The direct sum costs n^4 terms, about a million at n = 32, which is why the sizes stop there.
  for (int n = 4; n <= 32; n *= 2) {
    // The originals are kept because fft2D works in place. They feed the direct sum and are the
    // expected result of the round trip.
    const std::vector<double> re0 = waterRandom(n * n, 5u + n), im0 = waterRandom(n * n, 9u + n);
    std::vector<double> re = re0, im = im0;
    ASSERT_TRUE(fft2D(-1, n, re.data(), im.data()));
    for (int r = 0; r < n; r++)
      for (int c = 0; c < n; c++) {
        double sr = 0.0, si = 0.0;
        for (int y = 0; y < n; y++)
          for (int x = 0; x < n; x++) {
            // The row index y pairs with the output row r and the column index x with the output
            // column c. Random data has no symmetry, so a transposed result would show.
            const double a = -2.0 * M_PI * (double(y) * r + double(x) * c) / n;
            sr += re0[y * n + x] * std::cos(a) - im0[y * n + x] * std::sin(a);
            si += re0[y * n + x] * std::sin(a) + im0[y * n + x] * std::cos(a);
          }
        EXPECT_NEAR(re[r * n + c], sr, 1e-9) << n;
        EXPECT_NEAR(im[r * n + c], si, 1e-9) << n;
      }
    // The inverse must divide by n * n in total, or the round trip would return the input scaled
    // up.
    ASSERT_TRUE(fft2D(1, n, re.data(), im.data()));
    for (int i = 0; i < n * n; i++) {
      EXPECT_NEAR(re[i], re0[i], 1e-12) << n;
      EXPECT_NEAR(im[i], im0[i], 1e-12) << n;
    }
  }
}

TEST(OceanFft, OtherLengthsFailAndLeaveTheData) {
  // 6 and 12 are no powers of two, and 2, 1, 0 and -4 lie below the smallest length of 4. The
  // arrays hold 16 values, enough for the longest of these.
  for (int length : {6, 2, 1, 0, 12, -4}) {
    std::vector<double> re = waterRandom(16, 3), im = waterRandom(16, 4);
    const std::vector<double> re0 = re, im0 = im;
    EXPECT_FALSE(fft1D(-1, length, re.data(), im.data())) << length;
    // The comparison is exact: a refused length has to be detected before the first write.
    EXPECT_EQ(re, re0);
    EXPECT_EQ(im, im0);
  }
  std::vector<double> re(36, 1.0), im(36, 0.0);
  EXPECT_FALSE(fft2D(-1, 6, re.data(), im.data()));
  EXPECT_EQ(re, std::vector<double>(36, 1.0));
}

class OceanGridTest : public ::testing::Test {
protected:
  // One grid serves the whole suite and keeps its state from test to test. The height test expects
  // a grid that has not been evolved, so a test that calls evolve() must stay below it.
  static void SetUpTestSuite() { grid = new OceanGrid; }
  static void TearDownTestSuite() { delete grid; }
  static OceanGrid *grid;
};
OceanGrid *OceanGridTest::grid = nullptr;

TEST_F(OceanGridTest, SpectrumFromTheGeneratorSeededOne) {
  // Row 0, columns 0 to 5, from ocean_spectrum.py.
  const double expected[6][2] = {{-1.4550334052703868e-09, 1.4647342094529713e-09},
                                 {7.2744257204982159e-09, -1.7223060409748627e-09},
                                 {-8.342033166655824e-10, 2.2063745873242615e-09},
                                 {2.1382152209662159e-09, 1.6332984364847364e-09},
                                 {-7.1193599818323312e-10, 7.8413959376604298e-10},
                                 {5.7105202242494084e-09, 3.6717877266994284e-10}};
  for (int j = 0; j < 6; j++) {
    // The values are around 1e-9, so the tolerance is relative; a fixed 1e-6 would accept any
    // result of that size, even zero.
    EXPECT_NEAR(grid->spectrumRe(0, j), expected[j][0], 1e-6 * std::fabs(expected[j][0])) << j;
    EXPECT_NEAR(grid->spectrumIm(0, j), expected[j][1], 1e-6 * std::fabs(expected[j][1])) << j;
  }
  EXPECT_EQ(grid->spectrumRe(256, 256), 0.0);
  EXPECT_EQ(grid->spectrumIm(256, 256), 0.0);
  // A second build draws the same ocean.
  const OceanGrid again;
  for (int i : {0, 17, 300, 511}) EXPECT_EQ(again.spectrumRe(i, 200), grid->spectrumRe(i, 200)) << i;
}

TEST_F(OceanGridTest, HeightsAtTimeZeroAreTheSignedTransform) {
  EXPECT_EQ(grid->heightAt(0.3f, 0.6f), 0.0f);  // not evolved yet
  grid->evolve(0.0);
  const int n = grid->size();
  // Each cell needs a sum over the whole grid, so three are sampled: (0, 0) with an even index
  // sum, (1, 2) and (300, 7) with odd ones, which covers both signs.
  for (const auto &cell : {std::pair<int, int>{0, 0}, {1, 2}, {300, 7}}) {
    const int r = cell.first, c = cell.second;
    double sum = 0.0;
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        const double a = -2.0 * M_PI * (double(y) * r + double(x) * c) / n;
        // Only the real part of the transform is summed, because the height is a real number.
        sum += grid->spectrumRe(y, x) * std::cos(a) - grid->spectrumIm(y, x) * std::sin(a);
      }
    // Alternating the sign by r + c equals shifting the spectrum by half the grid, which places
    // the zero frequency at row and column 256 instead of 0.
    const double sign = ((r + c) & 1) ? -1.0 : 1.0;
    // The relative part follows the size of the sum, and the small constant keeps the tolerance
    // above zero when the sum nearly cancels.
    EXPECT_NEAR(grid->height(r, c), sign * sum, 1e-9 * std::fabs(sum) + 1e-15) << r << " " << c;
  }
}

TEST_F(OceanGridTest, LookupIsPeriodicAndBilinear) {
  grid->evolve(0.7);
  // 0.1015625 is 13/128, so adding 1 gives 141/128 without rounding and the heights can be
  // compared for equality.
  for (float u : {0.1015625f, 0.3671875f, 0.8984375f})  // exact after adding 1
    for (float v : {0.0f, 0.5f, 0.609375f}) {
      EXPECT_EQ(grid->heightAt(u, v), grid->heightAt(u + 1.0f, v)) << u << " " << v;
      EXPECT_EQ(grid->heightAt(u, v), grid->heightAt(u, v - 2.0f)) << u << " " << v;
    }
  // A negative coordinate wraps round to 0.75; it is not mirrored to 0.25.
  EXPECT_EQ(grid->heightAt(-0.25f, 0.3f), grid->heightAt(0.75f, 0.3f));
  // At a grid node the lookup is a quarter of the node's height.
  EXPECT_FLOAT_EQ(grid->heightAt(3.0f / 512, 5.0f / 512), float(0.25 * grid->height(5, 3)));
}

TEST(OceanGridShare, OneGridPerRendererFreedAtItsLastUse) {
  FixtureRenderer first, second;
  // Two requests on one renderer return the same grid and count as two uses, so each needs its own
  // release.
  OceanGrid *a = getOceanGrid(&first);
  OceanGrid *a2 = getOceanGrid(&first);
  OceanGrid *b = getOceanGrid(&second);
  EXPECT_EQ(a, a2);
  EXPECT_NE(a, b);
  a->evolve(0.5);
  b->evolve(0.5);
  const float h = a->heightAt(0.2f, 0.4f);
  // The renderers hold separate grids, yet the same seed and the same time give identical heights.
  EXPECT_EQ(h, b->heightAt(0.2f, 0.4f));
  releaseOceanGrid(&second, b);
  releaseOceanGrid(&first, a2);
  EXPECT_EQ(a->heightAt(0.2f, 0.4f), h);  // still held once
  // The renderer itself hands out the grid under this id for as long as a use remains. After the
  // last release the lookup gives null, and a must not be read again.
  EXPECT_EQ(first.newInterface(EXT_OCEAN_GRID_ID), a);
  releaseOceanGrid(&first, a);
  EXPECT_EQ(first.newInterface(EXT_OCEAN_GRID_ID), nullptr);
}

class TexWaterTest : public LoadedTextureTest {
protected:
  void SetUp() override {
    // Parameters are set before start(), so each test can add its own first.
    open(TEXWATER_LIBRARY, "TexWater");
    set(new DefIntParam("use_3d_mapping", 0));
  }
};

TEST_F(TexWaterTest, NoGridGivesTheEvenBlendAndInvalidUvwIsClear) {
  // This lookup comes before start(), when no grid has been fetched, and gives the halfway blend
  // of the two colours.
  EXPECT_EQ(at(Vector(0.3f, 0.2f, 0.0f)), AColor(0.5f, 0.5f, 0.5f, 1.0f));
  start();
  gen->mappable = false;
  EXPECT_EQ(at(Vector(0.3f, 0.2f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  // Transparent black although the bounds, those of the covered points,
  // have alpha 1.
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo.alpha, 1.0f);
  EXPECT_EQ(hi.alpha, 1.0f);
}

TEST_F(TexWaterTest, AnotherRenderersEndLeavesTheGrid) {
  start();
  std::vector<AColor> before;
  for (int i = 0; i < 8; i++) before.push_back(at(Vector(0.1f * i, 0.37f, 0.0f)));
  {
    LumoPluginInterface *other = libs.create("TexWater");
    ASSERT_NE(other, nullptr);
    FixtureRenderer renderer2;
    // The scope runs a whole render of the second texture and ends it at the closing brace. Being
    // declared after renderer2, it is destroyed first, while that renderer still exists.
    RenderScope scope2(&renderer2, {other});
  }
  // Equality is exact, so a grid that was freed, rebuilt for another time or shared with the other
  // renderer would show.
  for (int i = 0; i < 8; i++) EXPECT_EQ(at(Vector(0.1f * i, 0.37f, 0.0f)), before[i]) << i;
}

TEST_F(TexWaterTest, FractalAndShapingRowsChangeNothing) {
  start();
  std::vector<AColor> plain;
  for (int i = 0; i < 8; i++) plain.push_back(at(Vector(0.13f * i, 0.71f, 0.0f)));
  // The running render is ended before the parameters change, and start() then begins a new one
  // that reads them.
  scope.reset();
  set(new DefIntParam("noiseType", 2));
  set(new DefIntParam("octaves", 9));
  set(new DefFloatParam("mix_ratio", 0.1f));
  set(new DefFloatParam("bias", 0.8f));
  start();
  for (int i = 0; i < 8; i++) EXPECT_EQ(at(Vector(0.13f * i, 0.71f, 0.0f)), plain[i]) << i;
}

} // namespace
