// The importance map of light textures: the distribution of an 8 × 8 texture
// against its cell weights, inverse densities, the blend with the uniform
// distribution, the borders, black maps and rows, thread-count independence
// and the once-per-render build of the presampler.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>

#include "plugins/lights/arealight/bmp_tree.h"
#include "plugins/lights/arealight/tex_presampler.h"
#include "tests/support/light_fixtures.h"

using LumoTextures::BmpTree;
using LumoTextures::TexPresampler;
using LUtils::Color;

namespace {

// Cell (j, k) of an n × n grid has grey value weight(j, k); row 2 and cell
// (5, 6) are black.
class GridTexture : public LumoTextures::TexSampler {
public:
  explicit GridTexture(int n) : n(n) {}
  static float weight(int j, int k) {
    if (k == 2 || (j == 5 && k == 6)) return 0.0f;
    return 1.0f + float(j) + 2.0f * float((k * 3) % 8);
  }
  Color sample(float u, float v, int) override {
    ++calls;
    const float w = black ? 0.0f : weight(int(u * float(n)), int(v * float(n)));
    return Color(w, w, w);
  }
  int n;
  bool black = false;
  std::atomic<int> calls{0};
};

TEST(BmpTree, SamplesFollowTheCellWeights) {
  GridTexture tex(8);
  BmpTree map;
  const float average = map.build(tex, 8, 8, 1.0f, nullptr, 1);
  double sum = 0.0;
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 8; ++j) sum += GridTexture::weight(j, k);
  EXPECT_NEAR(average, sum / 64.0, 1e-5);

  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> uni(0.0f, 1.0f);
  const int n = 1000000;
  std::vector<int> hits(64, 0);
  for (int i = 0; i < n; ++i) {
    const BmpTree::Sample s = map.sample(uni(rng), uni(rng));
    const int j = std::min(7, int(s.u * 8.0f)), k = std::min(7, int(s.v * 8.0f));
    ++hits[size_t(k * 8 + j)];
    if (i < 1000) {
      // The density of a sample is the density the map gives its point.
      EXPECT_NEAR(s.inverseDensity, map.lookup(s.u, s.v), 1e-5f * s.inverseDensity);
      EXPECT_FLOAT_EQ(s.color.r, GridTexture::weight(j, k));
    }
  }
  double chi2 = 0.0;
  int df = -1;
  for (int c = 0; c < 64; ++c) {
    const double want = n * GridTexture::weight(c % 8, c / 8) / sum;
    if (want == 0.0) {
      EXPECT_EQ(hits[size_t(c)], 0) << c; // black cells are never chosen
      continue;
    }
    chi2 += (hits[size_t(c)] - want) * (hits[size_t(c)] - want) / want;
    ++df;
  }
  // 55 cells with weight, 54 degrees of freedom: the 0.1 % point is 90.57.
  EXPECT_EQ(df, 54);
  EXPECT_LT(chi2, 90.57);
}

TEST(BmpTree, AdaptivityBlendsWithUniform) {
  GridTexture tex(8);
  BmpTree flat;
  flat.build(tex, 8, 8, 0.0f, nullptr, 1);
  for (float xu : {0.0f, 0.13f, 0.5f, 0.999f})
    for (float xv : {0.0f, 0.3f, 0.71f}) {
      const BmpTree::Sample s = flat.sample(xu, xv);
      EXPECT_EQ(s.inverseDensity, 1.0f);
      EXPECT_NEAR(s.u, xu, 1e-6f);
      EXPECT_NEAR(s.v, xv, 1e-6f);
    }
  // Half-way: the density of a cell is the mean of its weight's and 1.
  BmpTree half;
  half.build(tex, 8, 8, 0.5f, nullptr, 1);
  double sum = 0.0, row1 = 0.0;
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 8; ++j) sum += GridTexture::weight(j, k);
  for (int j = 0; j < 8; ++j) row1 += GridTexture::weight(j, 1);
  const double pRow = 0.5 + 0.5 * row1 * 8.0 / sum;
  const double pCell = 0.5 + 0.5 * GridTexture::weight(3, 1) * 8.0 / row1;
  EXPECT_NEAR(half.lookup(3.5f / 8.0f, 1.5f / 8.0f), 1.0 / (pRow * pCell), 1e-5);
  // The black row can be chosen now; its cells are uniform.
  const BmpTree::Sample s = half.sample(0.3f, half.rows[2].cum / half.total + 1e-4f);
  EXPECT_EQ(int(s.v * 8.0f), 2);
  EXPECT_NEAR(s.u, 0.3f, 1e-6f);
  EXPECT_TRUE(std::isfinite(s.inverseDensity));
  EXPECT_GT(s.inverseDensity, 0.0f);
}

TEST(BmpTree, BordersBlackMapsAndResolution) {
  GridTexture tex(8);
  BmpTree map;
  map.build(tex, 8, 8, 1.0f, nullptr, 1);
  // The ends of the unit numbers pick the last row and cell.
  const BmpTree::Sample last = map.sample(1.0f, 1.0f);
  EXPECT_NEAR(last.u, 1.0f, 1e-6f);
  EXPECT_NEAR(last.v, 1.0f, 1e-6f);
  Color c;
  EXPECT_EQ(map.lookup(-3.0f, 7.0f, &c), map.lookup(0.01f, 0.99f));
  EXPECT_FLOAT_EQ(c.r, GridTexture::weight(0, 7));

  // A black texture: no division by zero, the map is uniform.
  tex.black = true;
  EXPECT_EQ(map.build(tex, 8, 8, 1.0f, nullptr, 1), 0.0f);
  const BmpTree::Sample s = map.sample(0.25f, 0.75f);
  EXPECT_EQ(s.inverseDensity, 1.0f);
  EXPECT_EQ(s.u, 0.25f);
  EXPECT_EQ(s.v, 0.75f);
  EXPECT_EQ(map.lookup(0.5f, 0.5f), 1.0f);

  // A resolution of 0 or less is one cell.
  tex.black = false;
  for (int res : {0, -4}) {
    const float a = map.build(tex, res, res, 1.0f, nullptr, 1);
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_EQ(map.width, 1);
    EXPECT_EQ(map.sample(0.4f, 0.6f).inverseDensity, 1.0f);
  }
}

TEST(BmpTree, SameMapOnAnyThreadCount) {
  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  GridTexture tex(32);
  BmpTree one, eight;
  const float a1 = one.build(tex, 32, 32, 0.7f, tm, 1);
  const float a8 = eight.build(tex, 32, 32, 0.7f, tm, 8);
  EXPECT_EQ(tex.calls.load(), 2 * 32 * 32); // every cell once per build
  EXPECT_EQ(a1, a8);
  ASSERT_EQ(one.rows.size(), eight.rows.size());
  EXPECT_EQ(one.total, eight.total);
  for (size_t k = 0; k < one.rows.size(); ++k) {
    EXPECT_EQ(one.rows[k].cum, eight.rows[k].cum);
    ASSERT_EQ(one.rows[k].cdf.size(), eight.rows[k].cdf.size());
    EXPECT_EQ(std::memcmp(one.rows[k].cdf.data(), eight.rows[k].cdf.data(), one.rows[k].cdf.size() * sizeof(double)),
              0);
  }
  LUtils::deleteThreadManager(tm);
}

TEST(TexPresampler, BuiltOncePerRender) {
  LightFixtures::LightRenderer renderer;
  GridTexture tex(4);
  TexPresampler pre;
  pre.resolution = 4;
  pre.use = 1;
  pre.texture = reinterpret_cast<LUtils::TextureInterface *>(&tex); // only tested for null
  Color color(5.0f, 5.0f, 5.0f);
  pre.build(&renderer, color, tex, 2.0f);
  EXPECT_TRUE(pre.isBuilt());
  EXPECT_EQ(tex.calls.load(), 16);
  EXPECT_FLOAT_EQ(color.r, 2.0f * pre.average);
  pre.build(&renderer, color, tex, 1.0f); // a later frame of the render
  EXPECT_EQ(tex.calls.load(), 16);
  // Without `use` the texture is dropped and the colour kept.
  pre.use = 0;
  color = Color(5.0f, 5.0f, 5.0f);
  pre.build(&renderer, color, tex, 1.0f);
  EXPECT_EQ(pre.texture, nullptr);
  EXPECT_EQ(color.r, 5.0f);
  pre.restart();
  pre.build(&renderer, color, tex, 1.0f);
  EXPECT_EQ(tex.calls.load(), 32);
  pre.clear();
  EXPECT_FALSE(pre.isBuilt());
  EXPECT_TRUE(pre.map.empty());
}

} // namespace
