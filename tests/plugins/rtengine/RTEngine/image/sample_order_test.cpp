// The orders the image buffer samples in: Hilbert-curve point lists, the
// tile sample patterns (checked against the net and pixel conditions) and
// the per-pixel seeds.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "plugins/rtengine/RTEngine/image/hilbert_points.h"
#include "plugins/rtengine/RTEngine/image/tile_patterns.h"

using namespace LUtils;

namespace sampleorder {

std::vector<std::pair<int, int>> pairs(const std::vector<HilbertPoint> &p) {
  std::vector<std::pair<int, int>> out;
  for (const HilbertPoint &q : p) out.emplace_back(q.x, q.y);
  return out;
}

TEST(HilbertPoints, EveryOrderIsAWalkOverItsWholeGrid) {
  for (int order = 0; order <= 10; ++order) {
    const uint32_t side = 1u << order;
    const std::vector<HilbertPoint> &p = hilbertPoints(side);
    ASSERT_EQ(p.size(), size_t(side) * side) << order;
    std::vector<bool> seen(p.size(), false);
    size_t cells = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      ASSERT_TRUE(p[i].x >= 0 && p[i].x < int(side) && p[i].y >= 0 && p[i].y < int(side));
      const size_t cell = size_t(p[i].y) * side + size_t(p[i].x);
      cells += seen[cell] ? 0 : 1;
      seen[cell] = true;
      const int step = std::abs(p[i].x - p[i ? i - 1 : 0].x) + std::abs(p[i].y - p[i ? i - 1 : 0].y);
      ASSERT_EQ(step, i ? 1 : 0) << order << " " << i;
    }
    EXPECT_EQ(cells, p.size()) << order;
    EXPECT_EQ(p.front().x, 0);
    EXPECT_EQ(p.front().y, 0);
    EXPECT_EQ(p.back().x, int(side) - 1) << order;
    EXPECT_EQ(p.back().y, 0) << order;
    eraseHilbertPoints(side);
  }
}

TEST(HilbertPoints, SmallOrdersAndTheCache) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(pairs(hilbertPoints(1)), (P{{0, 0}}));
  EXPECT_EQ(pairs(hilbertPoints(2)), (P{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  const P four = pairs(hilbertPoints(4));
  EXPECT_EQ(P(four.begin(), four.begin() + 8), (P{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 2}}));
  EXPECT_EQ(four.back(), (std::pair<int, int>{3, 0}));
  // Asked again: the same list, not rebuilt; a size of 5 gets order 3.
  EXPECT_EQ(&hilbertPoints(4), &hilbertPoints(4));
  EXPECT_EQ(hilbertPoints(5).size(), 64u);
  for (uint32_t s : {1u, 2u, 4u, 5u}) {
    EXPECT_TRUE(hilbertPointsCached(s));
    eraseHilbertPoints(s);
    EXPECT_FALSE(hilbertPointsCached(s));
  }
}

int bitReverse(int j) {
  int r = 0;
  for (int b = 0; b < 6; ++b) r |= ((j >> b) & 1) << (5 - b);
  return r;
}

// For every a from 0 to 6 the pairs (j >> (6 - a), y[j] >> a) are distinct,
// and with the bit-reversed x every pixel of the tile comes once.
bool netAndPixels(const uint8_t *y) {
  for (int a = 0; a <= 6; ++a) {
    std::set<std::pair<int, int>> seen;
    for (int j = 0; j < 64; ++j) seen.insert({j >> (6 - a), y[j] >> a});
    if (seen.size() != 64) return false;
  }
  std::set<std::pair<int, int>> pixels;
  for (int j = 0; j < 64; ++j) pixels.insert({bitReverse(j) >> 3, y[j] >> 3});
  return pixels.size() == 64;
}

TEST(TilePatterns, EveryRowIsANetThatVisitsEachPixelOnce) {
  std::set<std::vector<uint8_t>> rows;
  for (int r = 0; r < kPatternRows; ++r) {
    uint8_t y[64];
    patternRow(r, y);
    EXPECT_TRUE(netAndPixels(y)) << r;
    rows.insert(std::vector<uint8_t>(y, y + 64));
  }
  EXPECT_EQ(rows.size(), size_t(kPatternRows));
  uint8_t first[64], last[64];
  patternRow(0, first);
  patternRow(64, last);
  EXPECT_EQ(std::vector<int>(first, first + 16),
            (std::vector<int>{27, 59, 43, 11, 3, 35, 51, 19, 47, 15, 31, 63, 55, 23, 7, 39}));
  EXPECT_EQ(std::vector<int>(last, last + 16),
            (std::vector<int>{43, 11, 27, 59, 3, 35, 51, 19, 23, 55, 39, 7, 63, 31, 15, 47}));
}

TEST(TilePatterns, EveryTileCoversItsPixelsOnceAndBuildsRepeat) {
  TilePatternTable a, b;
  a.build(300);
  b.build(300);
  EXPECT_EQ(a.bytes(), b.bytes());
  EXPECT_EQ(a.bytes().size(), 300u * 128);
  for (int t = 0; t < a.tileCount(); ++t) {
    std::set<std::pair<int, int>> pixels;
    for (int j = 0; j < 64; ++j) {
      const int x = a.offset(t, j, 0), y = a.offset(t, j, 1);
      ASSERT_TRUE(x >= 0 && x < 8 && y >= 0 && y < 8);
      pixels.insert({x, y});
    }
    EXPECT_EQ(pixels.size(), 64u) << t;
  }
  // The process's patterns are those of a table built alone.
  buildTilePatterns(300);
  for (int t = 0; t < 300; ++t)
    for (int j = 0; j < 64; ++j)
      for (int axis = 0; axis < 2; ++axis) ASSERT_EQ(tileSampleOffset(t, j, axis), a.offset(t, j, axis)) << t;
}

// Engines of different image sizes in one process: while one sets up for a
// larger image, the others read their tiles unchanged (a table rebuilt under
// its readers would be freed while they read it).
TEST(TilePatterns, EnginesOfDifferentSizesReadTheirTilesWhileOthersGrowThem) {
  TilePatternTable reference;
  reference.build(6000);
  std::atomic<bool> wrong{false};
  std::vector<std::thread> engines;
  for (int e = 0; e < 4; ++e)
    engines.emplace_back([&, e] {
      const int tiles = 300 + 1900 * e;
      buildTilePatterns(tiles);
      for (int round = 0; round < 20; ++round)
        for (int t = 0; t < tiles; t += 7)
          if (tileSampleOffset(t, round, round & 1) != reference.offset(t, round, round & 1)) wrong.store(true);
    });
  for (std::thread &t : engines) t.join();
  EXPECT_FALSE(wrong.load());
  // Past what was built, and outside the image, nothing is read.
  EXPECT_EQ(tileSampleOffset(-1, 0, 0), 0);
  EXPECT_EQ(tileSampleOffset(8192 * 8192, 0, 0), 0);
  EXPECT_EQ(tileSampleOffset(0, 64, 0), 0);
}

TEST(PixelSeed, ZeroAtTheOriginAnd24BitsEverywhere) {
  EXPECT_EQ(pixelSeed(0, 0), 0);
  bool negativeSine = false;
  std::set<int> seeds;
  for (int y = -40; y < 40; ++y)
    for (int x = -40; x < 40; ++x) {
      const int s = pixelSeed(x, y);
      ASSERT_TRUE(s >= 0 && s <= 16777215) << x << " " << y;
      seeds.insert(s);
      // The same hash in long hand: was the sine negative here?
      const double d = x * double(0.92050486f) - y * double(-0.39073112f);
      double f = d - std::trunc(d);
      if (f < 0) f += 1;
      negativeSine |= std::sin(f * 227 * 3.1415927410125732) < 0;
    }
  EXPECT_TRUE(negativeSine);
  EXPECT_GT(seeds.size(), 6000u);
}

} // namespace sampleorder
