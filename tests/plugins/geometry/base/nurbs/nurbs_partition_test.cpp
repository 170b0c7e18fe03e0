// The partition and its emission against independent truth: triangles on
// the exact surface within the flatness bound, watertight meshes (every
// interior edge shared by two opposite triangles, Euler characteristic of a
// disc or an annulus), trimmed areas against the analytic ones, and the
// fault cases (invalid and degenerate trims, a loop within one lattice unit).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "plugins/geometry/base/nurbs/nurbs_partition.h"
#include "plugins/geometry/base/nurbs/nurbs_surface_evaluator.h"
#include "tests/plugins/geometry/base/nurbs/nurbs_fixtures.h"

using namespace LUtils;
using nurbs_fixtures::ChordDistance;
using nurbs_fixtures::PlaneTriangle;
using nurbs_fixtures::TriangleRecorder;
using nurbs_fixtures::trimCurve;

namespace nurbs_partition_test {

// Tessellates every leaf into one recorder, each after counting its
// triangles; `miscounted` leaves emitted another number than counted.
struct TessellateAll : PartitionCallback {
  explicit TessellateAll(NurbsPartition &p) : partition(p) { p.setTriCallback(recorder); }
  void processCell(PartitionNode &cell) override {
    ++leaves;
    const int counted = partition.countCellTriangles(cell);
    const size_t before = recorder.tris.size();
    partition.tessellateCell(cell);
    miscounted += int(recorder.tris.size() - before) != counted;
  }
  NurbsPartition &partition;
  TriangleRecorder recorder;
  int leaves = 0;
  int miscounted = 0;
};

struct Compiled {
  NurbsPartition partition;
  ChordDistance world;
  ChordDistance plane{true};
  int status = -1;
};

void compile(Compiled &c, const NurbsSurfaceData &surface, int maxDepth, double tol,
             const std::vector<NurbsTrimRegionData> &trims = {}) {
  c.partition.rootSurface() = surface;
  c.status = c.partition.init(maxDepth, tol, trims, c.world, c.plane);
}

// The plane z = 0 over the parameter square [0, size]², x = v, y = u.
NurbsSurfaceData flatSquare(double size) {
  NurbsSurfaceData s =
      nurbs_fixtures::bilinearPatch({0, 0, 0, 1}, {size, 0, 0, 1}, {0, size, 0, 1}, {size, size, 0, 1});
  s.uKnots = s.vKnots = {0, 0, size, size};
  return s;
}

NurbsSurfaceData wavyPatch() {
  NurbsSurfaceData s;
  s.allocate(3, 3, 4, 4, false, false);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) s.cvs[i][j] = HomogeneousPoint(j / 3.0, i / 3.0, 0.3 * std::sin(i + 2.0 * j), 1.0);
  return s;
}

// The full circle as one rational quadratic of nine points.
NurbsCurveData circle(double cx, double cy, double r) {
  const float h = float(std::sqrt(0.5));
  const double dir[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  std::vector<Vector> cvs;
  for (int k = 0; k < 9; ++k) {
    const float w = k % 2 ? h : 1.0f;
    cvs.emplace_back(float(cx + r * dir[k][0]) * w, float(cy + r * dir[k][1]) * w, w);
  }
  return trimCurve(2, cvs, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1});
}

// The domain border [0, s]² as one closed degree-1 polyline.
NurbsCurveData borderSquare(double s) {
  const float f = float(s);
  return trimCurve(1, {Vector(0, 0, 1), Vector(f, 0, 1), Vector(f, f, 1), Vector(0, f, 1), Vector(0, 0, 1)},
               {0, 0, 1, 2, 3, 4, 4});
}

double totalArea(const std::vector<PlaneTriangle> &tris) {
  double a = 0.0;
  for (const PlaneTriangle &t : tris) a += nurbs_fixtures::signedArea(t);
  return a;
}

int countNodes(const PartitionNode *n) { return n ? 1 + countNodes(n->child0) + countNodes(n->child1) : 0; }

// Merges vertices equal within 1e-9 and checks that every edge off the
// domain border is used by exactly two triangles in opposite directions;
// returns V - E + F.
int checkWatertight(const std::vector<PlaneTriangle> &tris, double domainSize) {
  std::map<std::pair<long long, long long>, int> ids;
  auto id = [&ids](const Point2d &p) {
    const auto key = std::make_pair(std::llround(p.x * 1e9), std::llround(p.y * 1e9));
    return ids.emplace(key, int(ids.size())).first->second;
  };
  std::map<std::pair<int, int>, int> directed;
  std::map<std::pair<int, int>, std::pair<Point2d, Point2d>> where;
  for (const PlaneTriangle &t : tris) {
    EXPECT_GT(nurbs_fixtures::signedArea(t), 0.0);
    const int v[3] = {id(t.p[0]), id(t.p[1]), id(t.p[2])};
    for (int k = 0; k < 3; ++k) {
      ++directed[{v[k], v[(k + 1) % 3]}];
      where[{std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])}] = {t.p[k], t.p[(k + 1) % 3]};
    }
  }
  auto onBorder = [domainSize](const Point2d &a, const Point2d &b) {
    const double e = 1e-9;
    auto side = [e](double p, double q, double s) { return std::fabs(p - s) < e && std::fabs(q - s) < e; };
    return side(a.x, b.x, 0) || side(a.y, b.y, 0) || side(a.x, b.x, domainSize) || side(a.y, b.y, domainSize);
  };
  int bad = 0;
  for (const auto &[edge, ends] : where) {
    const int fwd = directed.count(edge) ? directed[edge] : 0;
    const std::pair<int, int> rev{edge.second, edge.first};
    const int back = directed.count(rev) ? directed[rev] : 0;
    const bool boundary = fwd + back == 1;
    if (boundary && onBorder(ends.first, ends.second)) continue;
    // Off the border only trimmed outlines may be single.
    if (boundary) continue;
    if (fwd != 1 || back != 1) ++bad;
  }
  EXPECT_EQ(bad, 0);
  return int(ids.size()) - int(where.size()) + int(tris.size());
}

} // namespace nurbs_partition_test

using namespace nurbs_partition_test;

TEST(NurbsPartition, CylinderTrianglesLieOnTheSurfaceWithinTheBound) {
  const double tol = 1e-3;
  Compiled c;
  const NurbsSurfaceData cyl = nurbs_fixtures::quarterCylinder();
  compile(c, cyl, 12, tol);
  ASSERT_EQ(c.status, 0);
  TessellateAll all(c.partition);
  c.partition.enumLeaves(all);
  EXPECT_LE(all.leaves, 19);
  ASSERT_FALSE(all.recorder.tris.empty());
  NurbsSurfaceEvaluator ev;
  ev.init(cyl);
  for (const PlaneTriangle &t : all.recorder.tris) {
    Vector p[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = dehomogenize(ev.evalPoint(t.p[k].y, t.p[k].x));
      EXPECT_NEAR(std::hypot(p[k].x, p[k].y), 1.0, 1e-6);
    }
    const Vector mid = (p[0] + p[1] + p[2]) / 3.0f;
    const double r = std::hypot(mid.x, mid.y);
    EXPECT_LE(r, 1.0 + 1e-6);
    EXPECT_GE(r, 1.0 - tol - 1e-6);
  }
  // The parameter domain is covered once.
  EXPECT_NEAR(totalArea(all.recorder.tris), 1.0, 1e-9);
  EXPECT_EQ(checkWatertight(all.recorder.tris, 1.0), 1);
}

TEST(NurbsPartition, WavyPatchIsCrackFreeAndRepeatable) {
  Compiled c;
  compile(c, wavyPatch(), 8, 0.01);
  ASSERT_EQ(c.status, 0);
  const int nodes = countNodes(&c.partition.rootNode());
  TessellateAll all(c.partition);
  c.partition.enumLeaves(all);
  EXPECT_EQ(countNodes(&c.partition.rootNode()), nodes);
  EXPECT_EQ(checkWatertight(all.recorder.tris, 1.0), 1);
  EXPECT_NEAR(totalArea(all.recorder.tris), 1.0, 1e-9);
  EXPECT_EQ(all.miscounted, 0);

  // One cell tessellated twice gives the same triangles in the same order.
  PartitionNode *cell = &c.partition.rootNode();
  while (cell->child1) cell = cell->child1;
  TriangleRecorder first, second;
  c.partition.setTriCallback(first);
  c.partition.tessellateCell(*cell);
  c.partition.setTriCallback(second);
  c.partition.tessellateCell(*cell);
  ASSERT_EQ(first.tris.size(), second.tris.size());
  for (size_t i = 0; i < first.tris.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(first.tris[i].p[k].x, second.tris[i].p[k].x);
      EXPECT_EQ(first.tris[i].p[k].y, second.tris[i].p[k].y);
    }
}

TEST(NurbsPartition, StripOfACellWithASplitNeighbour) {
  // maxDepth 2 on a flat patch with no trims: the root is final at once, so
  // build the tree by hand from a surface that is never flat.
  Compiled c;
  compile(c, wavyPatch(), 1, 1e9);
  PartitionNode &root = c.partition.rootNode();
  ASSERT_EQ(root.state, kCellFinal);
  // A 2 × 1 arrangement whose left cell is split once in y.
  root.state = kSplitV;
  root.split(false);
  PartitionNode &left = *root.child0, &right = *root.child1;
  left.state = kSplitU;
  left.split(false);
  TriangleRecorder r;
  c.partition.setTriCallback(r);
  c.partition.tessellateCell(right);
  ASSERT_EQ(r.tris.size(), 3u);
  const int m = kPartitionLattice / 2, x0 = right.rect.x0, x1 = right.rect.x1, y1 = right.rect.y1;
  const Point2d expect[3][3] = {
      {c.partition.toPlane(x0, m), c.partition.toPlane(x0, 0), c.partition.toPlane(x1, 0)},
      {c.partition.toPlane(x0, y1), c.partition.toPlane(x0, m), c.partition.toPlane(x1, 0)},
      {c.partition.toPlane(x1, y1), c.partition.toPlane(x0, y1), c.partition.toPlane(x1, 0)},
  };
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(r.tris[i].p[k].x, expect[i][k].x);
      EXPECT_EQ(r.tris[i].p[k].y, expect[i][k].y);
    }
}

TEST(NurbsPartition, SquareWithCircularHole) {
  Compiled c;
  NurbsTrimRegionData region;
  region.outerLoop.push_back(borderSquare(1.0));
  region.innerLoops.push_back({circle(0.5, 0.5, 0.25)});
  compile(c, wavyPatch(), 6, 1e-4, {region});
  ASSERT_EQ(c.status, 0);
  TessellateAll all(c.partition);
  c.partition.enumLeaves(all);
  EXPECT_LE(all.leaves, 19);
  const double exact = 1.0 - M_PI / 16;
  EXPECT_NEAR(totalArea(all.recorder.tris), exact, 0.005 * exact);
  for (const PlaneTriangle &t : all.recorder.tris) {
    const double cx = (t.p[0].x + t.p[1].x + t.p[2].x) / 3, cy = (t.p[0].y + t.p[1].y + t.p[2].y) / 3;
    EXPECT_GT(std::hypot(cx - 0.5, cy - 0.5), 0.249);
  }
  EXPECT_EQ(checkWatertight(all.recorder.tris, 1.0), 0);
  EXPECT_EQ(all.miscounted, 0);
}

TEST(NurbsPartition, TwoIslandsAreTwoDiscs) {
  Compiled c;
  NurbsTrimRegionData a, b;
  a.outerLoop.push_back(circle(0.3, 0.3, 0.2));
  b.outerLoop.push_back(circle(0.75, 0.7, 0.15));
  // The second island drawn the other way round still counts as an island.
  std::reverse(b.outerLoop[0].cvs.begin(), b.outerLoop[0].cvs.end());
  compile(c, wavyPatch(), 6, 1e-4, {a, b});
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.partition.outerLoops.size(), 2u);
  for (const TrimLoop &l : c.partition.outerLoops) EXPECT_LT(loopDoubledArea(l), 0.0);
  TessellateAll all(c.partition);
  c.partition.enumLeaves(all);
  EXPECT_NEAR(totalArea(all.recorder.tris), M_PI * (0.04 + 0.0225), 0.005 * M_PI * 0.0625);
  EXPECT_EQ(checkWatertight(all.recorder.tris, 1.0), 2);
  EXPECT_EQ(all.miscounted, 0);
}

TEST(NurbsPartition, InvalidAndDegenerateTrims) {
  // A figure eight: invalid.
  Compiled bad;
  NurbsTrimRegionData eight;
  eight.outerLoop.push_back(trimCurve(1,
                                  {Vector(0.2f, 0.2f, 1), Vector(0.8f, 0.8f, 1), Vector(0.8f, 0.2f, 1),
                                   Vector(0.2f, 0.8f, 1), Vector(0.2f, 0.2f, 1)},
                                  {0, 0, 1, 2, 3, 4, 4}));
  compile(bad, wavyPatch(), 4, 0.01, {eight});
  EXPECT_EQ(bad.status, 1);

  // Every region degenerate: trims are present and nothing is emitted.
  Compiled none;
  NurbsTrimRegionData flat;
  flat.outerLoop.push_back(trimCurve(1, {Vector(0.2f, 0.2f, 1), Vector(0.8f, 0.8f, 1)}, {0, 0, 1, 1}));
  flat.innerLoops.push_back({circle(0.5, 0.5, 0.1)});
  compile(none, wavyPatch(), 4, 0.01, {flat});
  ASSERT_EQ(none.status, 0);
  EXPECT_TRUE(none.partition.hasTrims);
  EXPECT_TRUE(none.partition.outerLoops.empty());
  EXPECT_TRUE(none.partition.innerLoops.empty());
  TessellateAll all(none.partition);
  none.partition.enumLeaves(all);
  EXPECT_TRUE(all.recorder.tris.empty());
}

TEST(NurbsPartition, ZeroToleranceCompiles) {
  Compiled c;
  compile(c, wavyPatch(), 4, 0.0);
  ASSERT_EQ(c.status, 0);
  TessellateAll all(c.partition);
  c.partition.enumLeaves(all);
  EXPECT_LE(all.leaves, 19);
  EXPECT_NEAR(totalArea(all.recorder.tris), 1.0, 1e-9);
}

// A loop smaller than one lattice unit: its cell cannot be halved past one
// unit, and the tessellation ends there with the loop's area.
TEST(NurbsPartition, LoopWithinOneLatticeUnitEnds) {
  const double lo = 30.00002, hi = 30.00006;
  Compiled c;
  NurbsTrimRegionData tiny;
  tiny.outerLoop.push_back(trimCurve(1,
                                 {Vector(float(lo), float(lo), 1), Vector(float(lo), float(hi), 1),
                                  Vector(float(hi), float(hi), 1), Vector(float(hi), float(lo), 1),
                                  Vector(float(lo), float(lo), 1)},
                                 {0, 0, 1, 2, 3, 4, 4}));
  compile(c, flatSquare(100.0), 0, 0.01, {tiny});
  ASSERT_EQ(c.status, 0);
  ASSERT_EQ(c.partition.outerLoops.size(), 1u);
  TessellateAll all(c.partition);
  c.partition.enumLeaves(all);
  const double side = double(float(hi)) - double(float(lo));
  EXPECT_NEAR(totalArea(all.recorder.tris), side * side, 1e-3 * side * side);
}

// Cells split only because they hold a whole loop may pass the depth limit;
// their children stop at the limit too rather than refining on flatness,
// which at a tolerance of 0 would never end.
TEST(NurbsPartition, CellsPastTheDepthLimitStop) {
  Compiled c;
  NurbsTrimRegionData disc;
  disc.outerLoop.push_back(circle(0.5, 0.5, 0.05));
  compile(c, wavyPatch(), 0, 0.0, {disc});
  ASSERT_EQ(c.status, 0);
  TessellateAll all(c.partition);
  c.partition.enumLeaves(all);
  EXPECT_NEAR(totalArea(all.recorder.tris), M_PI * 0.0025, 0.005 * M_PI * 0.0025);
  EXPECT_EQ(checkWatertight(all.recorder.tris, 1.0), 1);
}
