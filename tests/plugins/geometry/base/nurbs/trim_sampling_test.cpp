// Trim curves to polylines: the initial samples, refinement against a
// measure, its end for a zero tolerance or a NaN measure, border rectangles
// and the cut at C0 joints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugins/geometry/base/nurbs/nurbs_curve_data.h"
#include "tests/plugins/geometry/base/nurbs/nurbs_fixtures.h"

using namespace LUtils;
using nurbs_fixtures::ChordDistance;
using nurbs_fixtures::trimCurve;

namespace trim_sampling_test {

// A quarter circle of radius r about (cx, cy), rational degree 2.
NurbsCurveData quarterArc(double cx, double cy, double r) {
  const float h = float(std::sqrt(0.5));
  return trimCurve(2,
                 {Vector(float(cx + r), float(cy), 1), Vector(float(cx + r) * h, float(cy + r) * h, h),
                  Vector(float(cx), float(cy + r), 1)},
                 {0, 0, 0, 1, 1, 1});
}

struct NanMeasure : FlatnessEvaluator {
  float evaluate(const Vector &, const Vector &, const Vector &) override {
    return std::numeric_limits<float>::quiet_NaN();
  }
};

const TrimDomainRect kUnitDomain{0, 0, 1, 1};

} // namespace trim_sampling_test

using namespace trim_sampling_test;

TEST(TrimSampling, FlatCurveGivesTheElevenInitialSamples) {
  // A straight quadratic over [0, 2]: its point at t is (t / 2, t / 4).
  const NurbsCurveData c = trimCurve(2, {Vector(0, 0, 1), Vector(0.5f, 0.25f, 1), Vector(1, 0.5f, 1)}, {0, 0, 0, 2, 2, 2});
  ChordDistance m(true);
  TrimLoop out;
  c.sampleAdaptive(out, m, 1e-3, c.cvs, c.knotVector);
  ASSERT_EQ(out.size(), 11u);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_NEAR(out[i].x, 0.1 * i, 1e-6);
    EXPECT_NEAR(out[i].y, 0.05 * i, 1e-6);
  }
  NanMeasure nan;
  c.sampleAdaptive(out, nan, 1e-3, c.cvs, c.knotVector);
  EXPECT_EQ(out.size(), 11u);
}

TEST(TrimSampling, CurvedArcIsRefinedOntoTheCircle) {
  const NurbsCurveData c = quarterArc(0.5, 0.5, 0.25);
  ChordDistance m(true);
  TrimLoop out;
  c.sampleAdaptive(out, m, 1e-5, c.cvs, c.knotVector);
  EXPECT_GT(out.size(), 11u);
  for (const Point2d &p : out) EXPECT_NEAR(std::hypot(p.x - 0.5, p.y - 0.5), 0.25, 1e-6);
  // Consecutive samples' chords stay within a few tolerances of the arc.
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    const double half = 0.5 * std::hypot(out[i + 1].x - out[i].x, out[i + 1].y - out[i].y);
    EXPECT_LT(0.25 - std::sqrt(0.0625 - half * half), 1e-4);
  }
}

TEST(TrimSampling, ZeroAndNegativeToleranceEnd) {
  const NurbsCurveData c = quarterArc(0.5, 0.5, 0.25);
  for (double tol : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    ChordDistance m(true);
    TrimLoop out;
    c.sampleAdaptive(out, m, tol, c.cvs, c.knotVector);
    EXPECT_GE(out.size(), 11u);
    EXPECT_LE(out.size(), 1026u);
  }
}

TEST(TrimSampling, StraightBorderCurveBecomesOutwardRectangle) {
  const NurbsCurveData bottom = trimCurve(1, {Vector(0.2f, 0, 1), Vector(0.8f, 0, 1)}, {0, 0, 1, 1});
  TrimLoop out;
  bottom.sampleStraightOnBorder(out, kUnitDomain);
  ASSERT_EQ(out.size(), 4u);
  const double expect[4][2] = {{0.2, 0}, {0.2, -1}, {0.8, -1}, {0.8, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(out[k].x, expect[k][0], 1e-7);
    EXPECT_NEAR(out[k].y, expect[k][1], 1e-7);
  }
  const NurbsCurveData inner = trimCurve(1, {Vector(0.2f, 0.5f, 1), Vector(0.8f, 0.5f, 1)}, {0, 0, 1, 1});
  inner.sampleStraightOnBorder(out, kUnitDomain);
  EXPECT_TRUE(out.empty());
  const NurbsCurveData bent = trimCurve(2, {Vector(0, 0, 1), Vector(0.5f, 0.1f, 1), Vector(1, 0, 1)}, {0, 0, 0, 1, 1, 1});
  bent.sampleStraightOnBorder(out, kUnitDomain);
  EXPECT_TRUE(out.empty());
}

// A closed degree-1 polyline: every interior knot is a joint; the bottom
// segment lies on the border, the others end at their control points.
TEST(TrimSampling, PolylineIsCutAtEveryJoint) {
  const NurbsCurveData tri =
      trimCurve(1, {Vector(0.2f, 0, 1), Vector(0.8f, 0, 1), Vector(0.5f, 0.6f, 1), Vector(0.2f, 0, 1)}, {0, 0, 1, 2, 3, 3});
  ChordDistance m(true);
  TrimLoop out;
  tri.sampleSplitAtJoints(out, kUnitDomain, m, 1e-4);
  const double expect[5][2] = {{0.2, -1}, {0.8, -1}, {0.8, 0}, {0.5, 0.6}, {0.2, 0}};
  ASSERT_EQ(out.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(out[k].x, expect[k][0], 1e-7);
    EXPECT_NEAR(out[k].y, expect[k][1], 1e-7);
  }
}

// An unclamped curve starts with a run of `degree` equal knots: that is its
// start, not a joint, so it is sampled whole.
TEST(TrimSampling, LeadingRunOfUnclampedCurveIsNoJoint) {
  const NurbsCurveData c = trimCurve(
      2, {Vector(0.1f, 0.1f, 1), Vector(0.9f, 0.1f, 1), Vector(0.9f, 0.9f, 1), Vector(0.1f, 0.9f, 1)},
      {0, 0, 1, 2, 3, 3, 3});
  ChordDistance m(true);
  TrimLoop cut, whole;
  c.sampleSplitAtJoints(cut, kUnitDomain, m, 1e-4);
  c.sampleAdaptive(whole, m, 1e-4, c.cvs, c.knotVector);
  ASSERT_EQ(cut.size() + 1, whole.size());
  for (size_t k = 0; k < cut.size(); ++k) {
    EXPECT_EQ(cut[k].x, whole[k + 1].x);
    EXPECT_EQ(cut[k].y, whole[k + 1].y);
  }
}

TEST(TrimSampling, LoopsDropEachCurvesFirstPoint) {
  NurbsTrimRegionData region;
  for (int q = 0; q < 4; ++q) {
    NurbsCurveData arc = quarterArc(0.5, 0.5, 0.25);
    // Turn the first quadrant's arc by q quarter turns about the centre.
    for (Vector &p : arc.cvs) {
      for (int k = 0; k < q; ++k) {
        const float x = p.x - 0.5f * p.z, y = p.y - 0.5f * p.z;
        p.x = -y + 0.5f * p.z;
        p.y = x + 0.5f * p.z;
      }
    }
    region.outerLoop.push_back(arc);
  }
  region.innerLoops.push_back(region.outerLoop);
  ChordDistance m(true);
  TrimLoop outer, inner;
  sampleOuterLoop(region.outerLoop, outer, kUnitDomain, m, 1e-4);
  sampleInnerLoop(region, inner, 0, kUnitDomain, m, 1e-4);
  ASSERT_EQ(outer.size(), inner.size());
  EXPECT_FALSE(loopSelfIntersects(outer));
  for (size_t k = 0; k < outer.size(); ++k) EXPECT_FALSE(samePoint(outer[k], outer[(k + 1) % outer.size()]));
  // The inscribed polygon's area is just below the circle's.
  const double area = 0.5 * std::fabs(loopDoubledArea(outer));
  EXPECT_LT(area, M_PI / 16);
  EXPECT_GT(area, M_PI / 16 * 0.999);
}
