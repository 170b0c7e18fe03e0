// The regular grid: count and indices, cell order, corner order, orientation,
// exact shared edges and the empty grids.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_corner_table.h"
#include "plugins/geometry/base/nurbs/regular_grid.h"

using namespace LUtils;

namespace regular_grid_test {

// Holds its own copy of the corners, because gridTriangle receives only pointers to them and the
// tests read the triangles after the grid call has returned.
struct GridTri {
  int index;
  double u[3], v[3];
};

struct GridRecorder : GridTriCallback {
  std::vector<GridTri> tris;
  void gridTriangle(int index, const double u[3], const double v[3]) override {
    GridTri t{index, {u[0], u[1], u[2]}, {v[0], v[1], v[2]}};
    tris.push_back(t);
  }
};

// Cross product of the two edges that leave corner 0, so the sign gives the orientation: (0, 0),
// (1, 0), (0, 1) gives 1, and swapping the last two corners gives -1.
double doubledArea(const GridTri &t) {
  return (t.u[1] - t.u[0]) * (t.v[2] - t.v[0]) - (t.u[2] - t.u[0]) * (t.v[1] - t.v[0]);
}

} // namespace regular_grid_test

using namespace regular_grid_test;

TEST(RegularGrid, TwentyByTwentyGivesEightHundredCounterClockwiseTrianglesCoveringTheDomain) {
  GridRecorder rec;
  EXPECT_EQ(regularGridTriangles(0.0, 1.0, 0.0, 1.0, 20, 20, rec), 800);
  ASSERT_EQ(rec.tris.size(), 800u);
  double area = 0.0;
  for (size_t k = 0; k < rec.tris.size(); ++k) {
    // The index passed to the callback must equal the order of the calls; the tests below look
    // triangles up by position and rely on this.
    EXPECT_EQ(rec.tris[k].index, int(k));
    EXPECT_GT(doubledArea(rec.tris[k]), 0.0);
    area += 0.5 * doubledArea(rec.tris[k]);
  }
  // With each area above already positive, no flipped triangle can cancel another in this sum.
  EXPECT_NEAR(area, 1.0, 1e-12);
}

TEST(RegularGrid, CellsRunVInsideUAndTheEvenTriangleComesFirst) {
  GridRecorder rec;
  ASSERT_EQ(regularGridTriangles(2.0, 4.0, -1.0, 2.0, 2, 3, rec), 12);
  // Cell (i, j) = (1, 2): triangles 2 * (1 * 3 + 2) and the next.
  const GridTri &even = rec.tris[10], &odd = rec.tris[11];
  // The u step is (4 - 2) / 2 = 1, so i = 1 spans 3 to 4; the v step is (2 + 1) / 3 = 1, so j = 2
  // spans 1 to 2.
  const double u0 = 3.0, u1 = 4.0, v0 = 1.0, v1 = 2.0;
  const double evenU[3] = {u0, u1, u1}, evenV[3] = {v0, v0, v1};
  const double oddU[3] = {u0, u1, u0}, oddV[3] = {v0, v1, v1};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(even.u[c], evenU[c]);
    EXPECT_EQ(even.v[c], evenV[c]);
    EXPECT_EQ(odd.u[c], oddU[c]);
    EXPECT_EQ(odd.v[c], oddV[c]);
  }
}

TEST(RegularGrid, NeighbouringCellsShareTheirEdgeValuesExactly) {
  // A step that is not exact in binary: each edge comes from its integer.
  GridRecorder rec;
  ASSERT_EQ(regularGridTriangles(0.1, 0.7, 0.0, 1.0, 7, 1, rec), 14);
  // With one v step, cell i owns triangles 2i and 2i + 1. Corner 1 of its even triangle lies on
  // its upper u edge and corner 0 of the next even triangle on the lower one, so the two must be
  // bit-equal.
  for (int i = 0; i + 1 < 7; ++i) EXPECT_EQ(rec.tris[2 * i].u[1], rec.tris[2 * (i + 1)].u[0]);
}

TEST(RegularGrid, NonPositiveStepsGiveNothing) {
  const int steps[][2] = {{0, 5}, {5, 0}, {-1, 3}, {3, -2}};
  for (const auto &s : steps) {
    GridRecorder rec;
    EXPECT_EQ(regularGridTriangles(0.0, 1.0, 0.0, 1.0, s[0], s[1], rec), 0);
    EXPECT_TRUE(rec.tris.empty());
  }
}

namespace regular_grid_test {

// Drops the index, so row k of the table is triangle k only because the grid calls back in index
// order.
struct TableFiller : GridTriCallback {
  NurbsCornerTable table;
  void gridTriangle(int, const double u[3], const double v[3]) override { table.append(u, v); }
};

} // namespace regular_grid_test

TEST(NurbsCornerTable, GridCornersGiveTheParameterUnderAHitAndUnknownFacesNone) {
  TableFiller fill;
  ASSERT_EQ(regularGridTriangles(0.0, 2.0, 0.0, 4.0, 2, 2, fill), 8);
  EXPECT_EQ(fill.table.size(), 8u);
  // Face 7 is the odd triangle of cell (1, 1): (1, 2), (2, 4), (1, 4).
  const float bary[3] = {0.5f, 0.25f, 0.25f};
  double u = 0, v = 0;
  ASSERT_TRUE(fill.table.parameterAt(7, bary, u, v));
  // u = 0.5 * 1 + 0.25 * 2 + 0.25 * 1 = 1.25 and v = 0.5 * 2 + 0.25 * 4 + 0.25 * 4 = 3.
  EXPECT_DOUBLE_EQ(u, 1.25);
  EXPECT_DOUBLE_EQ(v, 3.0);
  // Eight rows make 7 the last valid face, so 8 is the first one past the end.
  EXPECT_FALSE(fill.table.parameterAt(8, bary, u, v));
  EXPECT_FALSE(fill.table.parameterAt(-1, bary, u, v));
  fill.table.freeMem();
  EXPECT_EQ(fill.table.size(), 0u);
  EXPECT_FALSE(fill.table.parameterAt(0, bary, u, v));
}
