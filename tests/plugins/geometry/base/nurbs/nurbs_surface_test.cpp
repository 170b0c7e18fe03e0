// NurbsSurfaceData and NurbsSurfaceEvaluator against exact surfaces (a
// quarter cylinder and a sphere octant from rational quadratics, a bilinear
// patch), finite differences, de Casteljau halves and the unsplit patch.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_surface_evaluator.h"
#include "tests/plugins/geometry/base/nurbs/nurbs_fixtures.h"

using namespace LUtils;

namespace nurbs_surface_test {

// Must stay above kArc, whose initialiser reads it; constants in one source file are initialised
// in order of declaration. The value is cos 45°, the weight that makes the middle point of a
// quadratic quarter arc exact.
const double kHalfRoot = std::sqrt(0.5);

// A quarter circle of radius 1 in the xy plane: (x, y, weight).
const double kArc[3][3] = {{1, 0, 1}, {1, 1, kHalfRoot}, {0, 1, 1}};

using nurbs_fixtures::quarterCylinder;

// An octant of the unit sphere: the profile arc (radius, height) in u turned
// by the quarter arc in v; the tensor product of two exact circles.
NurbsSurfaceData sphereOctant() {
  NurbsSurfaceData s;
  s.allocate(2, 2, 3, 3, false, false);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Coordinates are stored already multiplied by the weight. For i = j = 1 the radius and
      // height are 1 and w = 0.5, which gives (0.5, 0.5, 0.5, 0.5). For i = 2 the radius is 0, so
      // the three points of that line all divide to the pole (0, 0, 1), reached at u = 1.
      const double r = kArc[i][0], z = kArc[i][1], w = kArc[i][2] * kArc[j][2];
      s.cvs[i][j] = HomogeneousPoint(r * kArc[j][0] * w, r * kArc[j][1] * w, z * w, w);
    }
  return s;
}

// A cubic Bezier patch with distinct points.
NurbsSurfaceData bezierPatch() {
  NurbsSurfaceData s;
  s.allocate(3, 3, 4, 4, false, false);
  // All weights are 1, and the sine makes z uneven, so a swapped index or a wrong blend shows in
  // the result.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) s.cvs[i][j] = HomogeneousPoint(i, j, std::sin(i + 2.0 * j), 1.0);
  return s;
}

// Returns the left or the right half, as the flag says. Each round records the first and last
// point of the shrinking polygon and then blends neighbours, so n points give n points per half,
// and the final single point, the split point, lands in both.
std::vector<HomogeneousPoint> deCasteljauLeft(std::vector<HomogeneousPoint> p, double t, bool left) {
  std::vector<HomogeneousPoint> l, r;
  const size_t n = p.size();
  for (size_t k = 0; k < n; ++k) {
    l.push_back(p.front());
    // Inserted at the front so that the right half runs from the split point to the old end, the
    // same order as the control points of a split surface.
    r.insert(r.begin(), p.back());
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      // Overwriting in place works only in ascending order, because p[i + 1] must still hold the
      // value of the previous round.
      p[i] = HomogeneousPoint((1 - t) * p[i].x + t * p[i + 1].x, (1 - t) * p[i].y + t * p[i + 1].y,
                              (1 - t) * p[i].z + t * p[i + 1].z, (1 - t) * p[i].w + t * p[i + 1].w);
    }
    p.pop_back();
  }
  return left ? l : r;
}

} // namespace nurbs_surface_test

using namespace nurbs_surface_test;

TEST(NurbsSurface, DomainOrderAndRowsAndColumns) {
  NurbsSurfaceData s;
  // Different degrees, counts and knot kinds in the two directions expose any mix-up of u and v.
  // Four clamped points of degree 2 give the u knots 0 0 0 1 2 2 2, hence the domain [0, 2].
  s.allocate(2, 1, 4, 3, false, true);
  double vMin, vMax, uMin, uMax;
  // The v range comes first in the argument list, before the u range.
  s.getDomain(vMin, vMax, uMin, uMax);
  EXPECT_EQ(uMin, 0.0);
  EXPECT_EQ(uMax, 2.0);
  EXPECT_EQ(vMin, 1.0); // uniform v knots 0..5, degree 1
  EXPECT_EQ(vMax, 3.0);
  // The first index runs along u and the second along v. Row 1 therefore holds four points and
  // meets this one at position 2, while column 2 holds three and meets it at position 1.
  s.cvs[2][1] = HomogeneousPoint(7, 8, 9, 1);
  NurbsWorkArray<HomogeneousPoint> row, column;
  s.getRow(1, row);
  s.getColumn(2, column);
  EXPECT_EQ(row.cvCount, 4);
  EXPECT_EQ(row.cvs[2], s.cvs[2][1]);
  EXPECT_EQ(row.knots, s.uKnots);
  EXPECT_EQ(column.cvCount, 3);
  EXPECT_EQ(column.cvs[1], s.cvs[2][1]);
  EXPECT_EQ(column.knots, s.vKnots);
}

TEST(NurbsSurface, QuarterCylinderIsExactWithRadialNormals) {
  const NurbsSurfaceData s = quarterCylinder();
  NurbsSurfaceEvaluator e;
  e.init(s);
  std::mt19937 rng(68);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 100; ++i) {
    const double u = unit(rng), v = unit(rng);
    const Vector p = dehomogenizeChecked(e.evalPoint(u, v));
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-6);
    Vector n, du, dv;
    e.evalNormal(u, v, n, du, dv);
    EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
    // Radial, up to the sign dPdu × dPdv gives it.
    const float r = std::hypot(p.x, p.y);
    // The position's xy part divided by its length is the radial direction; a dot product of size
    // 1 with a unit normal means that the two are parallel.
    EXPECT_NEAR(std::fabs(n.x * p.x / r + n.y * p.y / r), 1.0f, 1e-5f);
    EXPECT_NEAR(n.z, 0.0f, 1e-6f);
  }
}

TEST(NurbsSurface, SphereOctantIsExact) {
  const NurbsSurfaceData s = sphereOctant();
  NurbsSurfaceEvaluator e;
  e.init(s);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 100; ++i) {
    const double u = unit(rng), v = unit(rng);
    const HomogeneousPoint h = e.evalPoint(u, v);
    // Computed from the double components without passing through the float Vector, which is what
    // allows a bound of 1e-12 here against 1e-5 for the normal.
    EXPECT_NEAR(std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z) / h.w, 1.0, 1e-12);
    Vector n, du, dv;
    e.evalNormal(u, v, n, du, dv);
    const Vector p = dehomogenize(h);
    // Near u = 1 the radius shrinks to 0 and dPdv with it, so the cross product loses its
    // direction. The skip comes after the position check, which holds at the pole too.
    if (u > 0.999) continue; // the pole: no normal
    // On a unit sphere about the origin the normal equals the position up to sign.
    EXPECT_NEAR(std::fabs(n.x * p.x + n.y * p.y + n.z * p.z), 1.0f, 1e-5f) << u << " " << v;
  }
}

TEST(NurbsSurface, TangentsMatchFiniteDifferences) {
  const NurbsSurfaceData s = sphereOctant();
  NurbsSurfaceEvaluator e;
  e.init(s);
  std::mt19937 rng(2);
  // The margin keeps u ± h and v ± h inside the domain and stays clear of the pole at u = 1.
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  const double h = 1e-6;
  // Divides in double on purpose. Float coordinates near 1 are about 6e-8 apart, which over a step
  // of 2h = 2e-6 would already be an error of about 0.03.
  auto point = [&](double u, double v) {
    const HomogeneousPoint p = e.evalPoint(u, v);
    return std::vector<double>{p.x / p.w, p.y / p.w, p.z / p.w};
  };
  for (int i = 0; i < 30; ++i) {
    const double u = unit(rng), v = unit(rng);
    Vector n, du, dv;
    e.evalNormal(u, v, n, du, dv);
    const auto a = point(u + h, v), b = point(u - h, v), c = point(u, v + h), d = point(u, v - h);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(du[k], (a[k] - b[k]) / (2 * h), 1e-5);
      EXPECT_NEAR(dv[k], (c[k] - d[k]) / (2 * h), 1e-5);
    }
  }
}

TEST(NurbsSurface, BilinearPatchAndCorner) {
  // The second point is the corner at v = 1 and the third the one at u = 1, so u moves along x and
  // v along y.
  const NurbsSurfaceData s = nurbs_fixtures::bilinearPatch(HomogeneousPoint(0, 0, 0, 1), HomogeneousPoint(0, 2, 0, 1),
                                                           HomogeneousPoint(3, 0, 1, 1), HomogeneousPoint(3, 2, 5, 1));
  NurbsSurfaceEvaluator e;
  e.init(s);
  const double u = 0.25, v = 0.75;
  const Vector p = dehomogenizeChecked(e.evalPoint(u, v));
  EXPECT_NEAR(p.x, 0.75f, 1e-6f);
  EXPECT_NEAR(p.y, 1.5f, 1e-6f);
  // With u = 0.25 and v = 0.75 this is 0.0625 * 1 + 0.1875 * 5 = 1. The slopes below are 0.25 +
  // 3.75 = 4 in u and 0.25 * 4 = 1 in v.
  EXPECT_NEAR(p.z, float((1 - u) * (1 - v) * 0 + u * (1 - v) * 1 + u * v * 5), 1e-6f);
  Vector n, du, dv;
  e.evalNormal(u, v, n, du, dv);
  EXPECT_NEAR(du.z, float((1 - v) * 1 + v * 5), 1e-6f);
  EXPECT_NEAR(dv.z, float(u * (5 - 1) + (1 - u) * (0 - 0)), 1e-6f);
  e.evalNormal(0.0, 0.0, n, du, dv);
  EXPECT_EQ(du, Vector(3, 0, 1));
  EXPECT_EQ(dv, Vector(0, 2, 0));
  // (3, 0, 1) × (0, 2, 0) = (-2, 0, 6), whose length is √40; this also fixes the orientation as du
  // × dv rather than its opposite.
  EXPECT_NEAR(n.x, -2.0f / std::sqrt(40.0f), 1e-6f);
  EXPECT_NEAR(n.z, 6.0f / std::sqrt(40.0f), 1e-6f);
}

TEST(NurbsSurface, ConeApexGivesTheZeroNormal) {
  const HomogeneousPoint apex(0, 0, 1, 1);
  const NurbsSurfaceData s =
      nurbs_fixtures::bilinearPatch(apex, apex, HomogeneousPoint(1, 0, 0, 1), HomogeneousPoint(0, 1, 0, 1));
  NurbsSurfaceEvaluator e;
  e.init(s);
  Vector n, du, dv;
  // Both corners at u = 0 are the apex, so moving in v goes nowhere and the cross product is zero.
  // The result must be an exact zero vector, not NaN from a division by its length; at u = 0.5 the
  // normal exists again.
  e.evalNormal(0.0, 0.5, n, du, dv);
  EXPECT_EQ(dv, Vector(0, 0, 0));
  EXPECT_EQ(n, Vector(0, 0, 0));
  e.evalNormal(0.5, 0.5, n, du, dv);
  EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
}

TEST(NurbsSurface, BezierSplitGivesDeCasteljauHalves) {
  const NurbsSurfaceData s = bezierPatch();
  NurbsSurfaceData l, r;
  // Splits at the middle of the domain, 0.5 here. Each half of a cubic needs four equal knots at
  // the cut to be clamped there.
  s.splitU(l, r);
  EXPECT_EQ(l.uKnots, (std::vector<double>{0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(r.uKnots, (std::vector<double>{0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}));
  EXPECT_EQ(l.vKnots, s.vKnots);
  for (int j = 0; j < 4; ++j) {
    std::vector<HomogeneousPoint> column;
    // Holding j fixed and running i gives the control points along u, the direction being split;
    // each such line splits as a curve of its own.
    for (int i = 0; i < 4; ++i) column.push_back(s.cvs[i][j]);
    const auto wl = deCasteljauLeft(column, 0.5, true), wr = deCasteljauLeft(column, 0.5, false);
    for (int i = 0; i < 4; ++i) {
      nurbs_fixtures::expectNearPoint(l.cvs[i][j], wl[i], 1e-12);
      nurbs_fixtures::expectNearPoint(r.cvs[i][j], wr[i], 1e-12);
    }
  }
}

TEST(NurbsSurface, SplitHalvesEqualTheSurface) {
  const NurbsSurfaceData s = sphereOctant();
  for (bool inU : {true, false}) {
    NurbsSurfaceData l, r;
    const double t = 0.4;
    ASSERT_TRUE(inU ? s.splitUAt(t, l, r) : s.splitVAt(t, l, r));
    NurbsSurfaceEvaluator es, el, er;
    es.init(s);
    el.init(l);
    er.init(r);
    std::mt19937 rng(inU ? 1 : 2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 50; ++i) {
      const double u = unit(rng), v = unit(rng);
      const double along = inU ? u : v;
      const HomogeneousPoint want = es.evalPoint(u, v);
      // The halves keep the parameters of the whole surface instead of being rescaled to [0, 1],
      // so the same (u, v) is passed to either one.
      const HomogeneousPoint got = along <= t ? el.evalPoint(u, v) : er.evalPoint(u, v);
      nurbs_fixtures::expectNearPoint(got, want, 1e-12);
    }
    // The halves share the split line exactly.
    for (double w : {0.0, 0.3, 1.0}) {
      const HomogeneousPoint pl = inU ? el.evalPoint(t, w) : el.evalPoint(w, t);
      const HomogeneousPoint pr = inU ? er.evalPoint(t, w) : er.evalPoint(w, t);
      nurbs_fixtures::expectNearPoint(pl, pr, 1e-15);
    }
  }
}

TEST(NurbsSurface, ClampingAUniformDirectionKeepsItsPoints) {
  NurbsSurfaceData s;
  s.allocate(2, 1, 5, 2, true, false); // u knots 0..7, domain [2, 5]
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 2; ++j) s.cvs[i][j] = HomogeneousPoint(i, j, i * j + 0.5 * i * i, 1);
  NurbsSurfaceData c = s;
  clampSurfaceU(c);
  EXPECT_EQ(c.uKnots.front(), 2.0);
  EXPECT_EQ(c.uKnots.back(), 5.0);
  // Degree 2 needs three equal knots at each end, and the ends are those of the old domain, not
  // the old outer knots 0 and 7.
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(c.uKnots[i], 2.0);
    EXPECT_EQ(c.uKnots[c.lastUKnot - i], 5.0);
  }
  NurbsSurfaceEvaluator es, ec;
  es.init(s);
  ec.init(c);
  for (double u : {2.0, 2.7, 3.0, 4.2, 5.0 - 1e-9})
    for (double v : {0.0, 0.4, 1.0}) nurbs_fixtures::expectNearPoint(ec.evalPoint(u, v), es.evalPoint(u, v), 1e-12);
  // The old domain ends: the clamped surface takes its end shortcuts there.
  nurbs_fixtures::expectNearPoint(ec.evalPoint(5.0, 0.5), es.evalPoint(5.0 - 1e-9, 0.5), 1e-6);
}

TEST(NurbsSurface, EndShortcutWithinToleranceOfLastKnot) {
  const NurbsSurfaceData s = bezierPatch();
  NurbsSurfaceEvaluator e;
  e.init(s);
  // Just short of the last knot, the surface is taken as the curve of its last column. The
  // comparison is exact, so a full evaluation that is merely close would not pass.
  const HomogeneousPoint p = e.evalPoint(1.0 - 1e-13, 0.5);
  EXPECT_EQ(p, e.columns.back().evalPoint(0.5));
}

TEST(NurbsSurface, EvaluableShapes) {
  NurbsSurfaceData s = bezierPatch();
  EXPECT_TRUE(s.isEvaluable());
  NurbsSurfaceData few;
  // Degree 3 needs at least four points in a direction, and u has three here.
  few.allocate(3, 3, 3, 4, false, false);
  EXPECT_FALSE(few.isEvaluable());
  NurbsSurfaceData decreasing = bezierPatch();
  // The clamped knots are 0 0 0 0 1 1 1 1, so index 4 now falls from 0 to -1 and the order is
  // broken.
  decreasing.uKnots[4] = -1.0;
  EXPECT_FALSE(decreasing.isEvaluable());
}

TEST(NurbsSurface, DehomogenizeAndCheckOrReport) {
  const HomogeneousPoint third(1.0, 2.0, 3.0, 3.0);
  EXPECT_EQ(dehomogenize(third), Vector(float(1.0 / 3.0), float(2.0 / 3.0), 1.0f));
  EXPECT_EQ(dehomogenizeChecked(HomogeneousPoint(0.1, 0.2, 0.3, 1.0)), Vector(0.1f, 0.2f, 0.3f));
  // A weight of 0 leaves the coordinates undivided, so no infinity or NaN results.
  EXPECT_EQ(dehomogenizeChecked(HomogeneousPoint(0.1, 0.2, 0.3, 0.0)), Vector(0.1f, 0.2f, 0.3f));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(checkOrReport(true, "quiet"));
  EXPECT_FALSE(checkOrReport(false, ""));
  EXPECT_FALSE(checkOrReport(false, "knot"));
  std::fflush(stdout);
  // A passing check prints nothing, and an empty message still gives its own line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAIL: \nFAIL: knot\n");
}
