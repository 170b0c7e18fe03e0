// NurbsWorkArray against independent truth: a recursive Cox–de Boor basis
// sum, the exact circle of a rational quadratic, central differences of the
// curve, and the unsplit curve for its split halves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_work_array.h"
#include "tests/plugins/geometry/base/nurbs/nurbs_fixtures.h"

using namespace LUtils;

namespace nurbs_work_array_test {

using HCurve = NurbsWorkArray<HomogeneousPoint>;

// N_{i,p}(t) by the textbook recursion, half-open spans; the last span is
// closed so that the domain end is covered.
double coxDeBoor(const std::vector<double> &U, int i, int p, double t, int lastSpan) {
  // At degree 0 the basis is 1 on a single span and 0 elsewhere. A knot shared by two spans
  // belongs to the right one, except at the end of the last span, where no right one exists.
  if (p == 0) {
    if (U[i] <= t && t < U[i + 1]) return 1.0;
    return (i == lastSpan && t == U[i + 1]) ? 1.0 : 0.0;
  }
  double sum = 0.0;
  const double d1 = U[i + p] - U[i];
  const double d2 = U[i + p + 1] - U[i + 1];
  // A repeated knot makes a denominator 0; by convention that term counts as 0, and the guard
  // keeps the division from giving NaN.
  if (d1 > 0.0) sum += (t - U[i]) / d1 * coxDeBoor(U, i, p - 1, t, lastSpan);
  if (d2 > 0.0) sum += (U[i + p + 1] - t) / d2 * coxDeBoor(U, i + 1, p - 1, t, lastSpan);
  return sum;
}

HomogeneousPoint basisSum(const HCurve &c, double t) {
  // Starts at the last span of the domain: four cubic points on 0 0 0 0 1 1 1 1 have lastKnot = 7,
  // so span 3, from 0 to 1. The loop then steps back past spans of zero length, which cannot hold
  // the closing point.
  int lastSpan = c.lastKnot - c.degree - 1;
  while (lastSpan > 0 && c.knots[lastSpan] == c.knots[lastSpan + 1]) --lastSpan;
  HomogeneousPoint r(0, 0, 0, 0);
  for (int i = 0; i <= c.lastCv; ++i) {
    // The sum stays in homogeneous form, weight included and nothing divided, so it can be
    // compared directly with evalPoint.
    const double b = coxDeBoor(c.knots, i, c.degree, t, lastSpan);
    r.x += b * c.cvs[i].x;
    r.y += b * c.cvs[i].y;
    r.z += b * c.cvs[i].z;
    r.w += b * c.cvs[i].w;
  }
  return r;
}

// A clamped curve with random points, weights and interior knots (some repeated).
HCurve randomCurve(std::mt19937 &rng, int degree, int count) {
  std::uniform_real_distribution<double> coord(-5.0, 5.0), weight(0.5, 2.0), unit(0.0, 1.0);
  HCurve c;
  c.setup(degree, count, false);
  for (auto &p : c.cvs) {
    const double w = weight(rng);
    // The order in which the three draws are made is up to the compiler, so a fixed seed repeats
    // the curve within a build but not necessarily between compilers.
    p = HomogeneousPoint(coord(rng) * w, coord(rng) * w, coord(rng) * w, w);
  }
  const int interior = count - degree - 1;
  std::vector<double> k;
  for (int i = 0; i < interior; ++i) k.push_back(unit(rng));
  std::sort(k.begin(), k.end());
  // Makes a double knot and keeps the list sorted, since k[0] is not above k[1] and k[1] not above
  // k[2].
  if (interior >= 2) k[1] = k[0];
  for (int i = 0; i < interior; ++i) c.knots[degree + 1 + i] = k[i];
  // The setup leaves its own domain end in the last degree + 1 knots; setting them to 1 makes the
  // domain [0, 1] whatever the point count. The leading knots are already 0.
  for (int i = 0; i <= degree; ++i) c.knots[c.lastKnot - i] = 1.0;
  return c;
}

// Gives the scale for relative tolerances. Callers take at least 1, so values near zero do not
// demand an impossible precision.
double maxAbs(const HomogeneousPoint &p) {
  return std::max(std::max(std::fabs(p.x), std::fabs(p.y)), std::max(std::fabs(p.z), std::fabs(p.w)));
}

} // namespace nurbs_work_array_test

using namespace nurbs_work_array_test;

TEST(NurbsWorkArray, DefaultKnotsClampedAndUniform) {
  struct Case {
    int degree, count;
    bool uniform;
    std::vector<double> knots;
  };
  // Clamped interior knots are one apart, so the domain ends at count - degree: five points of
  // degree 2 end at 3. The uniform case simply numbers its count + degree + 1 = 6 knots from 0.
  const std::vector<Case> cases = {
      {3, 4, false, {0, 0, 0, 0, 1, 1, 1, 1}},
      {2, 5, false, {0, 0, 0, 1, 2, 3, 3, 3}},
      {1, 3, false, {0, 0, 1, 2, 2}},
      {2, 3, true, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case &c : cases) {
    HCurve curve;
    curve.setup(c.degree, c.count, c.uniform);
    EXPECT_EQ(curve.knots, c.knots) << c.degree << " " << c.count;
    EXPECT_EQ(curve.lastKnot, curve.lastCv + curve.degree + 1);
  }
}

TEST(NurbsWorkArray, MatchesCoxDeBoorForDegreesOneToFive) {
  std::mt19937 rng(68);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int degree = 1; degree <= 5; ++degree) {
    for (int count : {degree + 1, degree + 4, degree + 7}) {
      const HCurve c = randomCurve(rng, degree, count);
      NurbsWorkArray<Vector> f;
      f.setup(degree, count, false);
      // The setup filled in default knots, so the curve's own must be copied or the two would be
      // evaluated over different domains.
      f.knots = c.knots;
      // The float curve has three components and carries x, y and the weight, which is why its z
      // is compared with truth.w below.
      for (int i = 0; i < count; ++i) f.cvs[i] = Vector(float(c.cvs[i].x), float(c.cvs[i].y), float(c.cvs[i].w));
      std::vector<double> ts = {0.0, 1.0};
      for (int i = 0; i < 40; ++i) ts.push_back(unit(rng));
      // Knots are where the span choice matters and random parameters would practically never hit
      // one, so they are added by hand.
      for (int k = degree + 1; k < c.lastKnot - degree; ++k) ts.push_back(c.knots[k]); // on interior knots
      for (double t : ts) {
        const HomogeneousPoint truth = basisSum(c, t);
        const HomogeneousPoint got = c.evalPoint(t);
        nurbs_fixtures::expectNearPoint(got, truth, 1e-12 * std::max(1.0, maxAbs(truth)));
        const Vector fv = f.evalPoint(t);
        const double scale = std::max(1.0, maxAbs(truth));
        EXPECT_NEAR(fv.x, truth.x, 1e-5 * scale);
        EXPECT_NEAR(fv.y, truth.y, 1e-5 * scale);
        EXPECT_NEAR(fv.z, truth.w, 1e-5 * scale);
      }
    }
  }
}

TEST(NurbsWorkArray, ClampedEndsGiveEndPoints) {
  HCurve c;
  c.setup(3, 4, false);
  for (int i = 0; i < 4; ++i) c.cvs[i] = HomogeneousPoint(i, i * i, 1.0, 1.0);
  EXPECT_EQ(c.evalPoint(0.0), c.cvs[0]);
  // A parameter within the tolerance of the end gives the end point itself, bit for bit; values
  // outside the domain below are held to the nearer end.
  EXPECT_EQ(c.evalPoint(1e-13), c.cvs[0]);
  EXPECT_EQ(c.evalPoint(1.0), c.cvs[3]);
  EXPECT_EQ(c.evalPoint(-3.0), c.cvs[0]);
  EXPECT_EQ(c.evalPoint(7.0), c.cvs[3]);
}

TEST(NurbsWorkArray, SpanSearchAndAtKnotFlag) {
  // Degree 3 with a double interior knot at 1 and a simple one at 2.
  HCurve c;
  c.setup(3, 7, false);
  c.knots = {0, 0, 0, 0, 1, 1, 2, 3, 3, 3, 3};
  for (int i = 0; i < 7; ++i) c.cvs[i] = HomogeneousPoint(i, 2.0 * i, 0.0, 1.0);
  struct Case {
    double t;
    int span, atKnot;
  };
  // On the double knot the span is the later of the two, index 5, so that it has a positive
  // length. The flag is 1 there and not 2: it says that t lies on a knot, not how often the knot
  // repeats.
  for (const Case &k : std::vector<Case>{{0.5, 3, 0}, {1.0, 5, 1}, {1.0 - 1e-13, 5, 1}, {2.0, 6, 1}, {2.5, 6, 0}}) {
    HomogeneousPoint table[4];
    int span, at;
    c.evalDeBoor(k.t, span, at, table);
    EXPECT_EQ(span, k.span) << k.t;
    EXPECT_EQ(at, k.atKnot) << k.t;
    // The flag is also the index of the result in the table: entry 0 between knots, entry 1 on a
    // knot.
    nurbs_fixtures::expectNearPoint(table[at], basisSum(c, k.t), 1e-12);
  }
}

TEST(NurbsWorkArray, DegreeOneInterpolatesLinearly) {
  HCurve c;
  c.setup(1, 3, false); // knots 0 0 1 2 2
  c.cvs = {HomogeneousPoint(0, 0, 0, 1), HomogeneousPoint(2, 4, 0, 1), HomogeneousPoint(6, 4, 0, 1)};
  nurbs_fixtures::expectNearPoint(c.evalPoint(0.25), HomogeneousPoint(0.5, 1, 0, 1), 1e-15);
  // Halfway between (2, 4) and (6, 4), on the second span from 1 to 2.
  nurbs_fixtures::expectNearPoint(c.evalPoint(1.5), HomogeneousPoint(4, 4, 0, 1), 1e-15);
  nurbs_fixtures::expectNearPoint(c.evalPoint(1.0), c.cvs[1], 1e-15);
}

TEST(NurbsWorkArray, QuadraticCircleIsExact) {
  // The nine-point unit circle: rational quadratic arcs with weights √½ at the corners.
  const double h = std::sqrt(0.5);
  const double pts[9][3] = {{1, 0, 1},   {1, 1, h},  {0, 1, 1},  {-1, 1, h}, {-1, 0, 1},
                            {-1, -1, h}, {0, -1, 1}, {1, -1, h}, {1, 0, 1}};
  HCurve c;
  c.setup(2, 9, false);
  // Each interior knot is double, equal to the degree, so the curve passes through the point at
  // each join, such as (0, 1) at 0.25, and every quarter is an arc of its own.
  c.knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  for (int i = 0; i < 9; ++i) c.cvs[i] = HomogeneousPoint(pts[i][0] * pts[i][2], pts[i][1] * pts[i][2], 0, pts[i][2]);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200; ++i) {
    const HomogeneousPoint p = c.evalPoint(unit(rng));
    EXPECT_NEAR(std::hypot(p.x / p.w, p.y / p.w), 1.0, 1e-12);
  }
}

TEST(NurbsWorkArray, DerivativeMatchesCentralDifferences) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.02, 0.98);
  for (int degree = 1; degree <= 5; ++degree) {
    const HCurve c = randomCurve(rng, degree, degree + 5);
    HCurve d;
    c.makeDerivative(d);
    ASSERT_EQ(d.degree, degree - 1);
    ASSERT_EQ(d.cvCount, c.cvCount - 1);
    // The derivative has one point and one degree less and drops the first and last knot, hence
    // two fewer in all.
    ASSERT_EQ(d.lastKnot, c.lastKnot - 2);
    for (int i = 0; i < 30; ++i) {
      const double t = unit(rng);
      // Central differences do not hold across a knot of the curve.
      bool nearKnot = false;
      for (double k : c.knots) nearKnot = nearKnot || std::fabs(k - t) < 1e-4;
      if (nearKnot) continue;
      const double e = 1e-6;
      // Differences are taken of the homogeneous components, weight included; makeDerivative does
      // not give the derivative of the divided point.
      const HomogeneousPoint a = c.evalPoint(t + e), b = c.evalPoint(t - e), got = d.evalPoint(t);
      const HomogeneousPoint fd((a.x - b.x) / (2 * e), (a.y - b.y) / (2 * e), (a.z - b.z) / (2 * e),
                                (a.w - b.w) / (2 * e));
      nurbs_fixtures::expectNearPoint(got, fd, 1e-6 * std::max(1.0, maxAbs(fd)));
    }
  }
}

TEST(NurbsWorkArray, DerivativeFactorsAndSmallCurves) {
  for (int degree : {2, 3}) {
    HCurve c;
    c.setup(degree, degree + 1, false); // Bezier on [0, 1]
    for (int i = 0; i <= degree; ++i) c.cvs[i] = HomogeneousPoint(i * i, 0, 0, 1);
    HCurve d;
    c.makeDerivative(d);
    // On a Bezier curve each derivative point is the degree times the difference of two
    // neighbours: for degree 3, x = 0, 1, 4, 9 gives 3, 9, 15.
    for (int i = 0; i < degree; ++i) EXPECT_DOUBLE_EQ(d.cvs[i].x, degree * ((i + 1) * (i + 1) - i * i));
  }
  HCurve two, one, none;
  two.setup(1, 2, false);
  // Two points of degree 1 give one point of degree 0, and deriving once more must end in an empty
  // curve instead of failing.
  two.makeDerivative(one);
  EXPECT_EQ(one.cvCount, 1);
  EXPECT_EQ(one.degree, 0);
  one.makeDerivative(none);
  EXPECT_EQ(none.cvCount, 0);
}

TEST(NurbsWorkArray, KnotRepeatedPastDegreeGivesZeroDerivativePoint) {
  HCurve c;
  c.setup(2, 6, false);
  c.knots = {0, 0, 0, 1, 1, 1, 2, 2, 2}; // interior knot 1 repeated three times
  for (int i = 0; i < 6; ++i) c.cvs[i] = HomogeneousPoint(i, 1, 0, 1);
  HCurve d;
  c.makeDerivative(d);
  for (const HomogeneousPoint &p : d.cvs) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.w));
  // Derivative point 2 divides by knots[5] - knots[3] = 1 - 1 = 0; it must come out as the default
  // point rather than as infinity or NaN.
  EXPECT_EQ(d.cvs[2], HomogeneousPoint());
}

TEST(NurbsWorkArray, DegreeZeroOnAKnotTakesThePieceEndingThere) {
  HCurve c;
  c.setup(0, 3, false);
  c.knots = {0, 1, 2, 3};
  c.cvs = {HomogeneousPoint(10, 0, 0, 1), HomogeneousPoint(20, 0, 0, 1), HomogeneousPoint(30, 0, 0, 1)};
  EXPECT_EQ(c.evalPoint(0.5).x, 10);
  EXPECT_EQ(c.evalPoint(1.5).x, 20);
  // The piece on the left wins on a knot, the opposite of the half-open spans in coxDeBoor, so the
  // expected values are written out instead of taken from basisSum.
  EXPECT_EQ(c.evalPoint(1.0).x, 10);
  EXPECT_EQ(c.evalPoint(2.0).x, 20);
}

TEST(NurbsWorkArray, UnclampedCurveOutsideItsDomainStaysInItsPoints) {
  // Uniform knots 0..7 for degree 3: the domain is [3, 4]; between the first
  // knot and the domain the triangle would reach before the first point.
  HCurve c;
  c.setup(3, 4, true);
  for (int i = 0; i < 4; ++i) c.cvs[i] = HomogeneousPoint(i, 0, 0, 1);
  for (double t : {0.5, 1.0, 2.9, 4.5, 6.99}) EXPECT_TRUE(std::isfinite(c.evalPoint(t).x)) << t;
  // Only inside [3, 4] do the basis functions sum to one, so only there is the value compared;
  // outside it the test asks just for a finite result.
  nurbs_fixtures::expectNearPoint(c.evalPoint(3.5), basisSum(c, 3.5), 1e-12);
}

TEST(NurbsWorkArray, TooFewPointsForTheDegreeGiveAControlPoint) {
  // A trim curve as a scene may give it: degree 5 over three points.
  NurbsWorkArray<Vector> c;
  c.setup(2, 3, false);
  c.cvs = {Vector(0, 0, 1), Vector(1, 0, 1), Vector(1, 1, 1)};
  // Raised after the setup, so the curve keeps the six knots and three points of degree 2, while
  // degree 5 over three points would need nine knots.
  c.degree = 5;
  for (double t : {0.2, 0.5, 0.9}) {
    const Vector p = c.evalPoint(t);
    // Which control point comes back is left open; the equality is exact, so a blend of points
    // would fail.
    EXPECT_TRUE(p == c.cvs[0] || p == c.cvs[1] || p == c.cvs[2]) << t;
  }
}

TEST(NurbsWorkArray, SplitHalvesEqualTheCurve) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int degree = 1; degree <= 4; ++degree) {
    const HCurve c = randomCurve(rng, degree, degree + 4);
    // The middle value is the first interior knot, which randomCurve has made double; the others
    // are ordinary parameters.
    for (double t : {0.37, c.knots[degree + 1], 0.5}) {
      HCurve l, r;
      ASSERT_TRUE(c.splitAt(t, l, r));
      EXPECT_EQ(l.knots.back(), t);
      EXPECT_EQ(r.knots.front(), t);
      // A tolerance of 0 asks for the same split point in both halves, so that they join without a
      // gap.
      nurbs_fixtures::expectNearPoint(l.cvs.back(), r.cvs.front(), 0.0);
      for (int i = 0; i < 20; ++i) {
        const double s = unit(rng);
        const HomogeneousPoint want = c.evalPoint(s);
        const HomogeneousPoint got = s <= t ? l.evalPoint(s) : r.evalPoint(s);
        nurbs_fixtures::expectNearPoint(got, want, 1e-12 * std::max(1.0, maxAbs(want)));
      }
    }
  }
}

TEST(NurbsWorkArray, SplitAtSimpleKnotInsertsDegreeMinusOneTimes) {
  HCurve c;
  c.setup(3, 5, false); // 0 0 0 0 1 2 2 2 2
  for (int i = 0; i < 5; ++i) c.cvs[i] = HomogeneousPoint(i, i % 2, 0, 1);
  HCurve l, r;
  // The knot 1 is there once and is inserted twice more to reach the degree, 3; each half then
  // gets one further copy to be clamped, four in all.
  ASSERT_TRUE(c.splitAt(1.0, l, r));
  EXPECT_EQ(l.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(r.knots, (std::vector<double>{1, 1, 1, 1, 2, 2, 2, 2}));
  nurbs_fixtures::expectNearPoint(l.cvs.back(), c.evalPoint(1.0), 1e-15);
}

TEST(NurbsWorkArray, SplitAtADoubleKnotCountsItOnce) {
  HCurve c;
  c.setup(3, 6, false);
  c.knots = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) c.cvs[i] = HomogeneousPoint(i, i * i, 1.0 - i, 1.0 + 0.1 * i);
  HCurve l, r;
  ASSERT_TRUE(c.splitAt(1.0, l, r));
  // The span is the second 1, inserted p - 1 further times.
  EXPECT_EQ(l.knots.size(), size_t(l.cvCount + 4));
  EXPECT_EQ(r.knots.size(), size_t(r.cvCount + 4));
  // Each of the two insertions adds a point, and the split point is stored in both halves: 6 + 2 +
  // 1 = 9.
  EXPECT_EQ(l.cvCount + r.cvCount, c.cvCount + 2 + 1);
  // The parameters stop short of the knot on both sides, so the halves are compared only inside
  // their spans.
  for (double t : {0.1, 0.6, 0.999})
    nurbs_fixtures::expectNearPoint(l.evalPoint(t), c.evalPoint(t), 1e-12 * maxAbs(c.evalPoint(t)));
  for (double t : {1.001, 1.5, 1.9})
    nurbs_fixtures::expectNearPoint(r.evalPoint(t), c.evalPoint(t), 1e-12 * maxAbs(c.evalPoint(t)));
  // Within the tolerance of the knot it is still that knot.
  HCurve l2, r2;
  // Without the snap to the knot, 1 - 5e-13 would be a new parameter, inserted a different number
  // of times, and the point counts would differ.
  ASSERT_TRUE(c.splitAt(1.0 - 5e-13, l2, r2));
  EXPECT_EQ(l2.cvCount, l.cvCount);
}
