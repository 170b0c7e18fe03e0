// TexTiles: the tile fraction of a gap, holes against the binomial law and
// the draw order, the layout per seed, the bounds and bump of the two
// inputs, and settings from a scene that would divide by zero, index past
// the row table or ask for billions of cells.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "plugins/textures/TexMax/tex_tiles.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

class TilesProbe : public TexTiles {
public:
  using TexTiles::evalColorUVW;
  using TexTiles::gradientUVW;
  using TexTiles::TexTiles;
};

// The share of tile points over an nu × nv grid of the unit square.
double tileFraction(const TilesProbe &t, int nu, int nv) {
  int tiles = 0;
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) tiles += t.isTile((i + 0.5f) / float(nu), (j + 0.5f) / float(nv)) ? 1 : 0;
  return double(tiles) / double(nu * nv);
}

// The classification of a grid, to compare layouts.
std::vector<bool> tileLayout(const TilesProbe &t) {
  std::vector<bool> out;
  for (int i = 0; i < 64; i++)
    for (int j = 0; j < 64; j++) out.push_back(t.isTile((i + 0.5f) / 64.0f, (j + 0.5f) / 64.0f));
  return out;
}

TEST(TexTilesLayout, AllDefaultsAreOneTile) {
  TexHarness<TilesProbe> t;
  t.start();
  EXPECT_EQ(tileFraction(*t.tex, 50, 50), 1.0);
  FixtureContext rc;
  const AColor c = t->evalColorUVW(rc, Vector(0.3f, 0.6f, 0.0f));
  EXPECT_EQ(c.color.r, 1.0f);
  EXPECT_EQ(c.alpha, 1.0f);
}

TEST(TexTilesLayout, AGapOfTenPercentLeavesTheMiddleOfEachCell) {
  TexHarness<TilesProbe> t;
  t.setFloat("horizontal_count", 4.0);
  t.setFloat("horizontal_gap", 10.0);
  t.start();
  // The columns differ along u only.
  EXPECT_NEAR(tileFraction(*t.tex, 4000, 3), 4.0 * 0.18 / 4.1, 0.002);
  // Mirrored at 0 and repeating with period 1.
  for (float u : {0.05f, 0.12f, 0.5f, 0.77f})
    for (float v : {0.2f, 0.9f}) {
      EXPECT_EQ(t->isTile(u, v), t->isTile(-u, v));
      EXPECT_EQ(t->isTile(u, v), t->isTile(u + 3.0f, v - 2.0f));
    }
}

TEST(TexTilesLayout, HolesFollowTheBinomialLawAndTheDrawOrder) {
  TexHarness<TilesProbe> t;
  t.setFloat("horizontal_count", 20.0);
  t.setFloat("vertical_count", 20.0);
  t.setInt("holes", 50);
  t.setInt("random_seed", 12345);
  t.setFloat("random_shift", 1.0);
  t.start();
  ASSERT_EQ(t->getTileColumns(), 20);
  ASSERT_EQ(t->getTileRows(), 20);
  // Keys 0 .. 420: the last tile of a row shares the next row's first key.
  ASSERT_EQ(t->drawnKeys(), 421u);
  int count = 0;
  for (int64_t key = 0; key < 421; key++) count += t->holeAt(key);
  const double n = 421.0, mean = n / 2.0, sigma = std::sqrt(n / 4.0);
  EXPECT_NEAR(double(count), mean, 3.0 * sigma);

  // Row after row: 21 hole draws, then the row's shift draw; a key seen
  // before keeps its first flag.
  TableRandom replay(12345);
  std::map<int64_t, int> expected;
  std::vector<float> shifts;
  for (int j = 0; j <= 20; j++) {
    for (int i = 0; i <= 20; i++) expected.emplace(j * 20 + i, 50.0f > float(replay.next() % 100) ? 1 : 0);
    shifts.push_back(float(replay.next() % 100) / 100.0f);
  }
  for (const auto &entry : expected) EXPECT_EQ(t->holeAt(entry.first), entry.second) << entry.first;
  EXPECT_EQ(t->holeAt(-1), 0);
  EXPECT_EQ(t->holeAt(421), 0);
  EXPECT_EQ(t->getRowShifts(), shifts);
}

TEST(TexTilesLayout, TheGeneratorFromSeedOneDrawsThePlatformSequence) {
  TableRandom r(1);
  EXPECT_EQ(r.next(), 41);
  EXPECT_EQ(r.next(), 18467);
  EXPECT_EQ(r.next(), 6334);
}

TEST(TexTilesLayout, ASeedGivesOneLayoutOnEveryFrameAndInstance) {
  auto configure = [](TexHarness<TilesProbe> &t, int seed) {
    t.setFloat("horizontal_count", 8.0);
    t.setFloat("vertical_count", 8.0);
    t.setFloat("horizontal_gap", 5.0);
    t.setInt("holes", 40);
    t.setFloat("random_shift", 0.8);
    t.setInt("random_seed", seed);
    t.start();
  };
  TexHarness<TilesProbe> a, b, c;
  configure(a, 7);
  configure(b, 7);
  configure(c, 8);
  const std::vector<bool> first = tileLayout(*a.tex);
  a.start();
  EXPECT_EQ(tileLayout(*a.tex), first);
  EXPECT_EQ(tileLayout(*b.tex), first);
  EXPECT_NE(tileLayout(*c.tex), first);
}

TEST(TexTilesLayout, VarianceParametersChangeNothing) {
  TexHarness<TilesProbe> plain, varied;
  for (TexHarness<TilesProbe> *t : {&plain, &varied}) {
    t->setFloat("horizontal_count", 5.0);
    t->setFloat("vertical_count", 3.0);
    t->setFloat("vertical_gap", 8.0);
    t->setInt("holes", 30);
  }
  varied.setFloat("color_variance", 0.9);
  varied.setInt("fade_variance", 1);
  plain.start();
  varied.start();
  EXPECT_EQ(tileLayout(*plain.tex), tileLayout(*varied.tex));
}

TEST(TexTilesLayout, StackBondLinesUpTheJointsAndRunningBondShiftsThem) {
  struct Row {
    int pattern;
    bool aligned;
  };
  for (const Row &r : {Row{5, true}, Row{1, false}}) {
    SCOPED_TRACE(r.pattern);
    TexHarness<TilesProbe> t;
    t.setFloat("horizontal_count", 4.0);
    t.setFloat("vertical_count", 4.0);
    t.setFloat("horizontal_gap", 4.0);
    t.setInt("pattern_type", r.pattern);
    t.start();
    // Rows 0 and 1 at the same u.
    bool same = true;
    for (int i = 0; i < 200; i++) {
      const float u = (i + 0.5f) / 200.0f;
      same = same && t->isTile(u, 0.1f) == t->isTile(u, 0.35f);
    }
    EXPECT_EQ(same, r.aligned);
  }
}

TEST(TexTilesInputs, BoundsAreTheUnionOfBothInputs) {
  TexHarness<TilesProbe> none;
  none.start();
  AColor lo, hi;
  none->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo.color.r, 0.0f);
  EXPECT_EQ(hi.color.r, 1.0f);
  EXPECT_EQ(lo.alpha, 1.0f);

  InputTexture tiles(AColor(0.6f, 0.2f, 0.9f, 1.0f)), mortar(AColor(0.3f, 0.4f, 0.1f, 0.5f));
  TexHarness<TilesProbe> both;
  both.setLink("color_tiles", &tiles);
  both.setLink("color_mortar", &mortar);
  both.start();
  both->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo.color.r, 0.3f);
  EXPECT_EQ(lo.color.g, 0.2f);
  EXPECT_EQ(lo.color.b, 0.1f);
  EXPECT_EQ(lo.alpha, 0.5f);
  EXPECT_EQ(hi.color.r, 0.6f);
  EXPECT_EQ(hi.color.g, 0.4f);
  EXPECT_EQ(hi.color.b, 0.9f);
  EXPECT_EQ(hi.alpha, 1.0f);
}

TEST(TexTilesInputs, OnlyTheNeededColourIsAskedAndTheBumpFollowsTheEdges) {
  InputTexture tiles(AColor(1.0f, 1.0f, 1.0f, 1.0f)), mortar(AColor(0.0f, 0.0f, 0.0f, 1.0f));
  TexHarness<TilesProbe> t;
  t.setLink("color_tiles", &tiles);
  t.setLink("color_mortar", &mortar);
  t.setFloat("horizontal_count", 4.0);
  t.setFloat("horizontal_gap", 10.0);
  t.start();
  FixtureContext rc;
  t->evalColorUVW(rc, Vector(0.125f, 0.5f, 0.0f));
  EXPECT_EQ(tiles.colorCalls, 1);
  EXPECT_EQ(mortar.colorCalls, 0);
  t->evalColorUVW(rc, Vector(0.01f, 0.5f, 0.0f));
  EXPECT_EQ(mortar.colorCalls, 1);

  // u = 0.099 is mortar (fx 0.406), u + 0.002 a tile (fx 0.414).
  const Vector g = t->gradientUVW(rc, Vector(0.099f, 0.5f, 0.0f), Vector(0.002f, 0.002f, 0.0f));
  EXPECT_NEAR(g.x, -0.01f * (1.0f / 0.002f), 1e-3f);
  EXPECT_EQ(g.y, 0.0f);

  // An unset tiles input is white in the colour but of intensity 0 in the
  // bump, so the edge gives no bump.
  TexHarness<TilesProbe> bare;
  bare.setFloat("horizontal_count", 4.0);
  bare.setFloat("horizontal_gap", 10.0);
  bare.start();
  EXPECT_EQ(bare->gradientUVW(rc, Vector(0.099f, 0.5f, 0.0f), Vector(0.002f, 0.002f, 0.0f)), Vector(0.0f, 0.0f, 0.0f));
}

// Settings that divide by zero, modulo by zero, read rows past the table or
// ask for billions of draws: each classifies every point and returns.
TEST(TexTilesFaults, SceneSettingsNeitherCrashNorHang) {
  struct Row {
    const char *name;
    int pattern, rowModify, columnModify, perRow, perColumn;
    float rowChange, columnChange, count;
  };
  for (const Row &r :
       {Row{"per_row 0", 0, 1, 0, 0, 1, 0.5f, 1.0f, 4.0f}, Row{"per_column -3", 0, 0, 1, 1, -3, 1.0f, 0.5f, 4.0f},
        Row{"column_change 0", 0, 1, 1, 2, 2, 0.5f, 0.0f, 4.0f}, Row{"row_change 0", 0, 1, 1, 2, 2, 0.0f, 1.0f, 4.0f},
        Row{"preset change beyond the rows", 6, 0, 0, 1, 1, 1.0f, 1.0f, 4.0f},
        Row{"a billion tiles", 0, 0, 0, 1, 1, 1.0f, 1.0f, 1e9f},
        Row{"a huge count", 0, 1, 1, 1, 1, 1e-30f, 1e-30f, 3e38f}}) {
    SCOPED_TRACE(r.name);
    TexHarness<TilesProbe> t;
    t.setInt("pattern_type", r.pattern);
    t.setInt("row_modify", r.rowModify);
    t.setInt("column_modify", r.columnModify);
    t.setInt("per_row", r.perRow);
    t.setInt("per_column", r.perColumn);
    t.setFloat("row_change", r.rowChange);
    t.setFloat("column_change", r.columnChange);
    t.setFloat("horizontal_count", r.count);
    t.setFloat("vertical_count", r.count);
    t.setFloat("horizontal_gap", 3.0);
    t.setFloat("vertical_gap", 3.0);
    t.setFloat("random_shift", 1.0);
    t.setFloat("edge_roughness", 50.0);
    t.setInt("holes", 30);
    t.start();
    if (r.count >= 1e9f) {
      EXPECT_EQ(t->drawnKeys(), 0u);
      EXPECT_TRUE(t->getRowShifts().empty());
    }
    const double f = tileFraction(*t.tex, 40, 40);
    EXPECT_GE(f, 0.0);
    EXPECT_LE(f, 1.0);
  }
}

} // namespace
