// The XSITex value noise and cell scatter against their stated properties:
// a uniform table, a range of [0, 1), lattice means at half-integer points,
// a bounded slope, and a neighbour search equal to a brute-force one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "plugins/textures/TexXSI/xsi_cell_patterns.h"
#include "plugins/textures/TexXSI/xsi_noise.h"

using namespace LumoTextures;

namespace {

// The upper 1% point of the χ² distribution with 99 degrees of freedom.
constexpr double xsiChiSquare99At1Percent = 134.642;

TEST(XsiValueNoise, TableIsUniformOverAHundredBins) {
  const float *table = xsiNoiseTable();
  int bins[100] = {};
  for (int i = 0; i < xsiNoiseTableSize; i++) {
    ASSERT_GE(table[i], 0.0f);
    ASSERT_LT(table[i], 1.0f);
    bins[int(table[i] * 100.0f)]++;
  }
  const double expected = xsiNoiseTableSize / 100.0;
  double chi2 = 0.0;
  for (int b : bins) chi2 += (b - expected) * (b - expected) / expected;
  EXPECT_LT(chi2, xsiChiSquare99At1Percent);
  EXPECT_EQ(xsiNoiseTable(), table);
}

TEST(XsiValueNoise, StaysInTheUnitRangeWithABoundedSlope) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> d(-500.0f, 500.0f);
  float lo = 1.0f, hi = 0.0f, steepest = 0.0f;
  for (int i = 0; i < 1000000; i++) {
    const float x = d(rng), y = d(rng), z = d(rng);
    const float v = xsiValueNoise(x, y, z);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // Inputs are resolved to 1/256 near the lattice offset, so a step of
    // 0.01 may act as one of 3/256.
    if (i % 10 == 0) {
      const int axis = (i / 10) % 3;
      const float step[3] = {axis == 0 ? 0.01f : 0.0f, axis == 1 ? 0.01f : 0.0f, axis == 2 ? 0.01f : 0.0f};
      steepest = std::max(steepest, std::fabs(xsiValueNoise(x + step[0], y + step[1], z + step[2]) - v));
    }
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LT(hi, 1.0f);
  EXPECT_LE(steepest, 0.015f);
}

// At three half-integer coordinates each axis weighs its two lattice values
// by one half: the value is the mean of eight table entries.
TEST(XsiValueNoise, HalfIntegerPointsAverageTheirEightLatticeValues) {
  const float *table = xsiNoiseTable();
  struct Cell {
    int x, y, z;
  };
  for (const Cell &c : {Cell{0, 0, 0}, Cell{3, -7, 12}, Cell{-40, 5, -1}, Cell{250, 250, -250}}) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    const uint32_t h = uint32_t(c.x + 40000) * 1341u + uint32_t(c.y + 40000) * 719u + uint32_t(c.z + 40000) * 2031u;
    double sum = 0.0;
    for (uint32_t a = 0; a < 2; a++)
      for (uint32_t b = 0; b < 2; b++)
        for (uint32_t k = 0; k < 2; k++) sum += table[(h + 1341u * a + 719u * b + 2031u * k) & 0xFFFFu];
    EXPECT_NEAR(xsiValueNoise(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f), sum / 8.0, 2e-6);
  }
}

float bruteForceNearest(float px, float py) {
  const int32_t X = int32_t(std::floor(px)), Y = int32_t(std::floor(py));
  float best = 1e10f;
  for (int dx = -3; dx <= 3; dx++)
    for (int dy = -3; dy <= 3; dy++) {
      const XsiFeaturePoint q = xsiFeaturePoint(X + dx, Y + dy);
      const float ex = q.x - px, ey = q.y - py;
      best = std::min(best, ex * ex + ey * ey);
    }
  return best;
}

TEST(XsiCellScatter, NeighbourOrderSearchFindsTheNearestPoint) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-300.0f, 300.0f);
  int mismatches = 0;
  for (int i = 0; i < 100000; i++) {
    const float px = d(rng), py = d(rng);
    if (TexXSICell::nearestSquaredDistance(px, py) != bruteForceNearest(px, py)) mismatches++;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(XsiCellScatter, FeaturePointsLieInTheirCellsAndRepeat) {
  for (int X = -40; X <= 40; X += 3)
    for (int Y = -40; Y <= 40; Y += 5) {
      const XsiCellRandom r = xsiCellHash(uint32_t(X), uint32_t(Y));
      ASSERT_GE(r.r1, 0.0);
      ASSERT_LT(r.r1, 1.0);
      ASSERT_GE(r.r2, 0.0);
      ASSERT_LT(r.r2, 1.0);
      const XsiFeaturePoint q = xsiFeaturePoint(X, Y), again = xsiFeaturePoint(X, Y);
      EXPECT_GE(q.x, float(X));
      EXPECT_LE(q.x, float(X + 1));
      EXPECT_GE(q.y, float(Y));
      EXPECT_LE(q.y, float(Y + 1));
      EXPECT_EQ(q.x, again.x);
      EXPECT_EQ(q.y, again.y);
    }
  // The shift right is logical: a negative cell is not the mirror of its
  // positive one.
  const XsiCellRandom neg = xsiCellHash(uint32_t(-1), uint32_t(-1)), pos = xsiCellHash(1u, 1u);
  EXPECT_TRUE(neg.r1 != pos.r1 || neg.r2 != pos.r2);
}

TEST(XsiCellScatter, HomeCellsOfHugeCoordinatesWrap) {
  EXPECT_EQ(xsiHomeCell(-0.5f), -1);
  EXPECT_EQ(xsiHomeCell(2.75f), 2);
  EXPECT_EQ(xsiHomeCell(4294967296.0f + 8192.0f), 8192);
  EXPECT_EQ(xsiHomeCell(-1e30f), xsiHomeCell(-1e30f));
  (void)xsiValueNoise(1e30f, -1e30f, 3e38f);
}

} // namespace
