// The planar predicates against an independent winding-number test and
// small figures whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plugins/geometry/base/nurbs/trim_loop.h"

using namespace LUtils;

namespace trim_loop_test {

// The winding number of loop around p by summed angles.
int windingNumber(const TrimLoop &loop, const Point2d &p) {
  double sum = 0.0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Point2d &a = loop[i], &b = loop[(i + 1) % loop.size()];
    sum += std::atan2((a.x - p.x) * (b.y - p.y) - (a.y - p.y) * (b.x - p.x),
                      (a.x - p.x) * (b.x - p.x) + (a.y - p.y) * (b.y - p.y));
  }
  return int(std::lround(sum / (2.0 * M_PI)));
}

double distanceToSegment(const Point2d &a, const Point2d &b, const Point2d &p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

const TrimLoop kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace trim_loop_test

using namespace trim_loop_test;

TEST(TrimLoop, PointInLoopAgreesWithWindingNumber) {
  // A non-convex star with a varying radius.
  TrimLoop star;
  for (int i = 0; i < 14; ++i) {
    const double a = 2.0 * M_PI * i / 14, r = (i % 2 ? 0.35 : 1.0) + 0.1 * std::sin(3.0 * i);
    star.emplace_back(0.2 + r * std::cos(a), -0.1 + r * std::sin(a));
  }
  std::mt19937 rng(68);
  std::uniform_real_distribution<double> coord(-1.3, 1.3);
  int tested = 0;
  for (int n = 0; n < 100000; ++n) {
    const Point2d p(coord(rng), coord(rng));
    double nearest = 1e300;
    for (size_t i = 0; i < star.size(); ++i)
      nearest = std::min(nearest, distanceToSegment(star[i], star[(i + 1) % star.size()], p));
    if (nearest <= 1e-9) continue;
    ++tested;
    ASSERT_EQ(pointInLoop(star, p), windingNumber(star, p) != 0) << p.x << " " << p.y;
  }
  EXPECT_GT(tested, 99000);
}

TEST(TrimLoop, PointsOnTheLoopCountAsInside) {
  struct Case {
    Point2d p;
    bool inside;
  };
  const std::vector<Case> cases = {
      {{1.0 + 5e-13, 1.0 - 5e-13}, true}, // within the tolerance of a vertex
      {{0.5, 0.0}, true},                 // on an edge
      {{0.5, 4e-13}, true},               // orientation within the tolerance of zero
      {{0.5, 0.5}, true},
      {{1.5, 0.5}, false},
      {{-1e-6, 0.5}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(pointInLoop(kUnitSquare, c.p), c.inside) << c.p.x << " " << c.p.y;
  EXPECT_FALSE(pointInLoop(TrimLoop(), Point2d(0, 0)));
}

TEST(TrimLoop, SelfIntersectionAndArea) {
  const TrimLoop figureEight = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
  EXPECT_TRUE(loopSelfIntersects(figureEight));
  // Two triangles that touch at the vertex (1, 1) only.
  const TrimLoop touching = {{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};
  EXPECT_FALSE(loopSelfIntersects(touching));
  EXPECT_FALSE(loopSelfIntersects(kUnitSquare));
  EXPECT_FALSE(loopSelfIntersects({{0, 0}, {1, 1}}));
  EXPECT_EQ(loopDoubledArea(kUnitSquare), 2.0);
  EXPECT_EQ(loopDoubledArea(TrimLoop(kUnitSquare.rbegin(), kUnitSquare.rend())), -2.0);
  EXPECT_EQ(loopDoubledArea(TrimLoop()), 0.0);
}

TEST(TrimLoop, SegmentPredicates) {
  struct Case {
    Point2d a, b, c, d;
    bool proper;
  };
  const std::vector<Case> cases = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},   // an X
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false},  // collinear, overlapping
      {{0, 0}, {2, 0}, {2, 0}, {2, 5}, false},  // meet at an end point
      {{0, 0}, {2, 0}, {1, 0}, {1, 5}, false},  // one ends on the other
      {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false}, // apart
  };
  for (const Case &c : cases) EXPECT_EQ(segmentsCrossProperly(c.a, c.b, c.c, c.d), c.proper);
  Point2d x;
  ASSERT_TRUE(lineIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, x));
  EXPECT_DOUBLE_EQ(x.x, 1.0);
  EXPECT_DOUBLE_EQ(x.y, 1.0);
  EXPECT_FALSE(lineIntersection({0, 0}, {1, 0}, {0, 1}, {5, 1}, x));
  EXPECT_TRUE(onSegmentInterior({0, 0}, {2, 0}, {1, 0}));
  EXPECT_FALSE(onSegmentInterior({0, 0}, {2, 0}, {2, 0}));
  EXPECT_FALSE(onSegmentInterior({0, 0}, {2, 0}, {1, 1e-6}));
  EXPECT_TRUE(samePoint({1, 1}, {1 + 9e-13, 1 - 9e-13}));
  EXPECT_FALSE(samePoint({1, 1}, {1 + 2e-12, 1}));
  EXPECT_EQ(orientSign({0, 0}, {1, 0}, {0, 1}), 1);
  EXPECT_EQ(orientSign({0, 0}, {1, 0}, {0, -1}), -1);
  EXPECT_EQ(orientSign({0, 0}, {1, 0}, {0.5, 1e-13}), 0);
}

TEST(TrimLoop, CrossingAtASharedVertex) {
  // Path B comes up to P = (0, 0) from (-1, -1) and goes down to (1, -1):
  // the wedge below P is on one side of it. Path A passes through P too.
  const Point2d p(0, 0), bp(-1, -1), bn(1, -1);
  struct Case {
    Point2d ap, an;
    bool crosses;
  };
  const std::vector<Case> cases = {
      {{0, -1}, {0, 1}, true},        // from inside the wedge out
      {{0, 1}, {0, -1}, true},        // from outside in
      {{-1, 1}, {1, 1}, false},       // touches from outside
      {{-0.2, -1}, {0.2, -1}, false}, // touches from inside
      {{-2, -1.5}, {0, 1}, false},    // outside on both sides of the left arm
  };
  for (const Case &c : cases)
    EXPECT_EQ(crossesAtSharedVertex(p, bp, bn, c.ap, c.an), c.crosses) << c.ap.x << "," << c.ap.y;
}
