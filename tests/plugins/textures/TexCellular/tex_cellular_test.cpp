// TexCellular: the neighbour table against its definition, the early-stop
// walk against a search of all 343 cells, the count table, and the loaded
// texture's types, fractal levels, components output and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "plugins/textures/TexCellular/cellular_distances.h"
#include "plugins/textures/onetype/cell_grid.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

// Every point of all 343 cells around p's cell, sorted: the three smallest
// squared distances with no stopping rule.
std::array<double, 3> cellularBruteForce(const double *table, float size, float spread, const Vector &p) {
  // The comparison is false for zero, negative and NaN sizes alike, so each of them becomes 1e-9
  // and the divisions below never divide by zero.
  const float s = size > 1e-9f ? size : 1e-9f;
  const float qx = p.x / s, qy = p.y / s, qz = p.z / s;
  // Rounding down, not towards zero, keeps negative points in their own cell: -0.5 belongs to cell
  // -1, not to cell 0.
  const int32_t ix = int32_t(std::floor(qx)), iy = int32_t(std::floor(qy)), iz = int32_t(std::floor(qz));
  // Larger than any squared distance a float can hold, so the first three finite distances push
  // these out.
  std::array<double, 3> d{1e300, 1e300, 1e300};
  for (int dx = -3; dx <= 3; dx++)
    for (int dy = -3; dy <= 3; dy++)
      for (int dz = -3; dz <= 3; dz++) {
        const int32_t cx = ix + dx, cy = iy + dy, cz = iz + dz;
        // One chain of states serves the whole cell: the hash gives the point count, then each
        // further state gives one coordinate, x, y, z, point after point. An extra or reordered
        // step would yield other points than the library's.
        uint32_t st = cellHash(cx, cy, cz);
        const int n = cellPointCount(table, cellUnit(st));
        for (int j = 0; j < n; j++) {
          float c[3];
          for (int a = 0; a < 3; a++) {
            st = cellNextState(st);
            // The coordinate is summed in double and then rounded to float. Positions and
            // distances are in cells, not in scene units.
            c[a] = float(double(a == 0 ? cx : a == 1 ? cy : cz) + cellUnit(st));
          }
          // Differences and squares stay in single precision and only their sum is widened. The
          // caller compares results for exact equality, so even a last-bit change here could fail
          // it.
          const float ex = c[0] - qx, ey = c[1] - qy, ez = c[2] - qz;
          const double e = double(ex * ex + ey * ey + ez * ez);
          // The array is kept ascending, so only the largest entry has to be beaten: 2 offered to
          // {1, 4, 9} replaces the 9 and sorts to {1, 2, 4}.
          if (e < d[2]) {
            d[2] = e;
            std::sort(d.begin(), d.end());
          }
        }
      }
  // A spread of 0.5 doubles the squared distances; a spread of 0 or less takes the fixed factor 10
  // instead of dividing.
  const double k = spread > 0.0f ? 1.0 / spread : 10.0;
  return {d[0] * k, d[1] * k, d[2] * k};
}

TEST(CellularNeighbours, OrderAndGroups) {
  std::vector<std::tuple<int, int, int, int, int>> expected;
  for (int x = -3; x <= 3; x++)
    for (int y = -3; y <= 3; y++)
      for (int z = -3; z <= 3; z++) {
        // The square of the whole cells lying between the two cells on one axis: 0 for offsets up
        // to 1, 1 for 2, 4 for 3. Summed over the axes it is a lower limit for the squared
        // distance to any point of that cell.
        auto gap = [](int d) { return std::max(0, std::abs(d) - 1) * std::max(0, std::abs(d) - 1); };
        expected.emplace_back(gap(x) + gap(y) + gap(z), x * x + y * y + z * z, x, y, z);
      }
  // Ties in the bound are settled by the length of the offset, then by x, y and z, so there is
  // exactly one valid order.
  std::sort(expected.begin(), expected.end());
  // Bounds run from 0 to 12, the latter when all three offsets are 3 or -3.
  std::vector<int> groups(13, 0);
  for (int k = 0; k < cellNeighbourCount; k++) {
    const CellNeighbour &n = cellularNeighbours[k];
    const auto &[bound, len, x, y, z] = expected[k];
    ASSERT_EQ(std::make_tuple(n.bound, n.dx, n.dy, n.dz), std::make_tuple(bound, x, y, z)) << k;
    groups[n.bound]++;
  }
  // Per axis three offsets have gap 0, two have gap 1 and two have gap 4. Bound 5 needs one 4, one
  // 1 and one 0: 6 orders times 2 * 2 * 3 gives 72. The groups add up to 343.
  EXPECT_EQ(groups, (std::vector<int>{27, 54, 36, 8, 54, 72, 24, 0, 36, 24, 0, 0, 8}));
  const CellNeighbour &last = cellularNeighbours[cellNeighbourCount - 1];
  EXPECT_EQ(std::make_tuple(last.dx, last.dy, last.dz), std::make_tuple(3, 3, 3));
}

TEST(CellularNeighbours, HashWrapsAsUnsigned) {
  // Worked by hand in 32-bit unsigned arithmetic.
  EXPECT_EQ(cellHash(0, 0, 0), uint32_t((1299689u * 19394489u) ^ ((1299689u * 19394489u) << 1)) * 1217u + 179424671u);
  // The start state is -1 modulo 2^32, so multiplying by 1217 leaves -1217 before the constant is
  // added.
  EXPECT_EQ(cellNextState(0xFFFFFFFFu), uint32_t(179424671u - 1217u));
  EXPECT_EQ(cellIndex(-0.5f), -1);
  EXPECT_EQ(cellIndex(std::nanf("")), 0);
  // 3e9 is above the int32 range and must wrap to -1294967296 instead of being clamped.
  EXPECT_EQ(cellIndex(3e9f), int32_t(uint32_t(3000000000u)));
}

TEST(CellCountTable, FilledOnceAndCounts) {
  CellCountTable a, b;
  // A density of 0 must fill the same table as 0.05.
  const double *ta = a.ready(0.0f), *tb = b.ready(0.05f);
  for (int i = 0; i < 11; i++) EXPECT_EQ(ta[i], tb[i]) << i;
  EXPECT_EQ(ta[10], 1.0);
  EXPECT_NEAR(ta[0], std::exp(-double(0.05f)), 1e-15);
  // A later density is not looked at until the table is reset.
  EXPECT_EQ(a.ready(4.0f)[2], tb[2]);
  a.reset(0.01f);
  // The density passed to reset counts, not the one passed to ready, and 0.01 again gives the
  // entries of 0.05.
  EXPECT_EQ(a.ready(4.0f)[2], tb[2]);
  a.reset(4.0f);
  EXPECT_NEAR(a.ready(4.0f)[0], std::exp(-4.0), 1e-15);
  // Everything up to and including entry 2 means one point, so even a draw of 0 leaves no cell
  // empty.
  for (double u : {0.0, ta[2], ta[2] * 0.5}) EXPECT_EQ(cellPointCount(ta, u), 1) << u;
  // The next double above an entry already belongs to the higher count, which pins the boundary to
  // the last bit.
  EXPECT_EQ(cellPointCount(ta, std::nextafter(ta[2], 2.0)), 2);
  EXPECT_EQ(cellPointCount(ta, std::nextafter(ta[9], 2.0)), 9);
}

TEST(CellularDistances, EarlyStopEqualsAllCells) {
  std::mt19937 random(110);
  std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
  struct Setting {
    float density, size, spread;
  };
  int visited = 0;
  // The second setting takes the special cases: density 0, and spread 0 with its fixed factor of
  // 10.
  for (const Setting &s : {Setting{0.25f, 0.2f, 0.5f}, Setting{0.0f, 1.0f, 0.0f}, Setting{2.0f, 0.7f, 2.0f}}) {
    CellCountTable counts;
    const double *table = counts.ready(s.density);
    // 3334 points for each of three settings make 10002, just over the number checked at the end.
    for (int i = 0; i < 3334; i++, visited++) {
      const Vector p(coord(random), coord(random), coord(random));
      const CellularResult r = cellularDistances(table, s.size, s.spread, false, p);
      const std::array<double, 3> brute = cellularBruteForce(table, s.size, s.spread, p);
      ASSERT_EQ(r.f[0], brute[0]) << p.x << " " << p.y << " " << p.z;
      ASSERT_EQ(r.f[1], brute[1]);
      ASSERT_EQ(r.f[2], brute[2]);
    }
  }
  EXPECT_GE(visited, 10000);
}

// The tests compare the loaded texture with fresh(), which calls the distance routine directly on
// a table of its own. A texture still using an outdated table therefore shows up as a mismatch.
class TexCellularTest : public LoadedTextureTest {
protected:
  // Mapped by the test's generator, not the 3D point.
  void SetUp() override {
    open(TEXCELLULAR_LIBRARY, "TexCellular");
    set(new DefIntParam("use_3d_mapping", 0));
  }
  // The distances at p for a fresh table of density.
  static CellularResult fresh(const Vector &p, float density = 0.25f, bool chess = false, float size = 0.2f) {
    CellCountTable counts;
    return cellularDistances(counts.ready(density), size, 0.5f, chess, p);
  }
};

TEST_F(TexCellularTest, DefaultDotsFollowTheNearestPoint) {
  start();
  std::mt19937 random(1105);
  std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
  for (int i = 0; i < 200; i++) {
    const Vector p(coord(random), coord(random), coord(random));
    const double x = fresh(p).f[0];
    const AColor c = at(p);
    EXPECT_NEAR(c.color.r, std::max(0.0, 1.0 - x), 1e-6) << x;
    EXPECT_EQ(c.alpha, 1.0f);
  }
}

TEST_F(TexCellularTest, TypesByFormula) {
  std::mt19937 random(1106);
  std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
  // 5 and -1 have no pattern of their own and must give plain white.
  for (int type : {1, 2, 3, 4, 5, -1}) {
    SCOPED_TRACE(type);
    set(new DefIntParam("type", type));
    // Only the first pass starts the render; later passes need just a new frame for the changed
    // type to take effect.
    if (!scope) start();
    else hooks->frameBegin(&renderer);
    for (int i = 0; i < 100; i++) {
      const Vector p(coord(random), coord(random), coord(random));
      const CellularResult r = fresh(p, 0.25f, type == 3);
      const double d = r.f[1] - r.f[0];
      double expected;
      switch (type) {
      // The ramp turns 1 - 2d round, which leaves 2d cut at 1: a difference of 0.2 gives 0.4.
      case 1: expected = std::clamp(1.0 - (1.0 - 2.0 * d), 0.0, 1.0); break;
      case 2: expected = d < 1.0 ? 1.0 - 0.5 * d : 0.0; break;
      case 3: {
        // The nearest point's first bit picks the cell's colour. From white at the border the
        // value blends towards it: d = 0.4 with k = 0.5 gives 0.6 + 0.2 = 0.8.
        const double k = r.bits[0] == 1 ? 0.5 : 0.0;
        expected = d < 1.0 ? (1.0 - d) + k * d : k;
        break;
      }
      case 4: expected = std::min(1.0, r.f[0] * r.f[1]); break;
      default: expected = 1.0;
      }
      EXPECT_NEAR(at(p).color.r, expected, 2e-6) << d;
    }
  }
}

TEST_F(TexCellularTest, ChessCellsShowBothColours) {
  set(new DefIntParam("type", 3));
  start();
  int edge = 0, background = 0;
  for (int i = 0; i < 400; i++) {
    const float r = at(Vector(0.05f * i, 0.37f, 0.11f)).color.r;
    // Exact comparison counts the cells' flat parts, where d has reached 1 and only the cell's own
    // colour is left.
    edge += r == 0.5f;
    background += r == 0.0f;
  }
  EXPECT_GT(edge, 0);
  EXPECT_GT(background, 0);
}

TEST_F(TexCellularTest, FractalLevels) {
  const Vector p(0.31f, -0.47f, 0.83f);
  const Vector p2(p.x * 2.0f, p.y * 2.0f, p.z * 2.0f);
  const CellularResult base = fresh(p), fine = fresh(p2);
  struct Row {
    int type;
    float iterations, roughness;
    double value;  // the ramp value of dots, the chips difference before 1 - 2d
  };
  const double d0 = base.f[1] - base.f[0], d1 = fine.f[1] - fine.f[0];
  set(new DefIntParam("fractal", 1));
  set(new DefFloatParam("high", 100.0f));
  set(new DefFloatParam("middle", 50.0f));
  // With the ramp stretched to 100, sums of several levels above 1 stay readable instead of ending
  // in black.
  start();
  // At 1.5 iterations dots weigh the second level by the fraction 0.5, while chips count it whole.
  // With roughness 1 the levels neither move nor shrink, so 2.5 iterations of chips give three
  // times the first.
  for (const Row &r : {Row{0, 1.0f, 0.0f, base.f[0]}, Row{0, 1.5f, 0.0f, base.f[0] + 0.5 * fine.f[0] / 2.0},
                       Row{1, 1.5f, 0.0f, d0 + d1 / 2.0}, Row{0, 3.0f, 1.0f, 3.0 * base.f[0]},
                       Row{1, 2.5f, 1.0f, 3.0 * d0}}) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.iterations << " " << r.roughness);
    set(new DefIntParam("type", r.type));
    set(new DefFloatParam("fractal_iterations", r.iterations));
    set(new DefFloatParam("fractal_roughness", r.roughness));
    hooks->frameBegin(&renderer);
    const double x = r.type == 0 ? r.value : 1.0 - 2.0 * r.value;
    // Below middle the ramp runs from white to grey: r = 1 - x / 100.
    EXPECT_NEAR(at(p).color.r, x < 0.0 ? 1.0 : 1.0 - x / 100.0, 1e-6);
  }
}

TEST_F(TexCellularTest, ChangedDensityTakesEffect) {
  start();
  const Vector p(1.3f, 0.2f, -0.7f);
  EXPECT_NEAR(at(p).color.r, std::max(0.0, 1.0 - fresh(p).f[0]), 1e-6);
  for (float density : {8.0f, 0.0f}) {
    set(new DefFloatParam("density", density));
    // The count table was filled by the lookup above, so the new frame has to refill it or the old
    // density would still show.
    hooks->frameBegin(&renderer);
    EXPECT_NEAR(at(p).color.r, std::max(0.0, 1.0 - fresh(p, density).f[0]), 1e-6) << density;
  }
}

TEST_F(TexCellularTest, ComponentsAtTheHitPoint) {
  set(new DefIntParam("fractal", 1));
  start();
  PluginInterface *out = hooks->getParameterList()->getOutputParam("components");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->getInterfaceID(), EXT_TEXTURE_VECTOR);
  EXPECT_EQ(out->getPlugin(), nullptr);
  EXPECT_EQ(hooks->getPlugin()->newInterface(EXT_TEXTURE_VECTOR), nullptr);
  auto *vec = static_cast<TextureVectorInterface *>(out);
  rc.hitPoint = Vector(0.4f, -1.1f, 2.5f);
  const CellularResult r = fresh(rc.hitPoint);
  // The components must follow the hit point alone, so two different generator coordinates have to
  // give the same vector.
  for (const Vector &uvw : {Vector(0.0f, 0.0f, 0.0f), Vector(5.0f, 1.0f, 2.0f)}) {
    gen->uvw = uvw;
    rc.nextStamp();
    const Vector v = vec->getTexVector(rc);
    // These are the plain distances of the first level, although fractal is switched on.
    EXPECT_EQ(v, Vector(float(r.f[0]), float(r.f[1]), float(r.f[2])));
  }
  Vector lo, hi;
  vec->getTexVectorBounds(lo, hi);
  EXPECT_EQ(lo, Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, Vector(1e18f, 1e18f, 1e18f));
}

TEST_F(TexCellularTest, ColoursStayInsideTheirBounds) {
  InputTexture centre(AColor(0.9f, 0.2f, 0.4f, 0.7f)), edge(AColor(0.1f, 0.6f, 0.3f, 1.0f));
  // The declared range is wider than the constant colour, so the texture's bounds are built from a
  // real interval.
  centre.lo = AColor(0.5f, 0.1f, 0.0f, 0.5f);
  centre.hi = AColor(1.0f, 0.3f, 0.5f, 0.8f);
  set(new DefPluginParam("center_color", &centre));
  set(new DefPluginParam("edge_color", &edge));
  std::mt19937 random(1107);
  std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
  for (int type : {0, 1, 2, 3, 4}) {
    set(new DefIntParam("type", type));
    set(new DefIntParam("fractal", type < 2));
    if (!scope) start();
    else hooks->frameBegin(&renderer);
    for (int i = 0; i < 50; i++) {
      gen->uvw = Vector(coord(random), coord(random), coord(random));
      rc.nextStamp();
      expectInsideOwnBounds(tex, rc);
    }
  }
}

} // namespace
