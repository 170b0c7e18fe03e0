// Ear clipping: the emission order, reflex corners, counter-clockwise input,
// and exact area cover without overlap.
#include <gtest/gtest.h>

#include "plugins/geometry/base/nurbs/ear_clip.h"
#include "tests/plugins/geometry/base/nurbs/nurbs_fixtures.h"

using namespace LUtils;
using nurbs_fixtures::PlaneTriangle;
using nurbs_fixtures::TriangleRecorder;

namespace ear_clip_test {

bool same(const Point2d &a, const Point2d &b) { return a.x == b.x && a.y == b.y; }

void expectTriangle(const PlaneTriangle &t, const Point2d &a, const Point2d &b, const Point2d &c) {
  EXPECT_TRUE(same(t.p[0], a) && same(t.p[1], b) && same(t.p[2], c));
}

// Strictly inside (away from every edge by more than eps).
bool strictlyInside(const PlaneTriangle &t, const Point2d &p, double eps) {
  const double s = orient(t.p[0], t.p[1], t.p[2]) > 0 ? 1.0 : -1.0;
  for (int k = 0; k < 3; ++k)
    if (s * orient(t.p[k], t.p[(k + 1) % 3], p) <= eps) return false;
  return true;
}

} // namespace ear_clip_test

using namespace ear_clip_test;

TEST(EarClip, EmissionOrderOfTriangleAndQuad) {
  const TrimLoop tri{{0, 0}, {0, 1}, {1, 0}};
  TriangleRecorder r;
  triangulateLoop(tri, r);
  ASSERT_EQ(r.tris.size(), 1u);
  expectTriangle(r.tris[0], tri[0], tri[2], tri[1]);

  const TrimLoop quad{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  TriangleRecorder q;
  triangulateLoop(quad, q);
  ASSERT_EQ(q.tris.size(), 2u);
  expectTriangle(q.tris[0], quad[0], quad[3], quad[1]);
  expectTriangle(q.tris[1], quad[1], quad[3], quad[2]);

  TriangleRecorder none;
  triangulateLoop(TrimLoop{{0, 0}, {1, 1}}, none);
  EXPECT_TRUE(none.tris.empty());
}

TEST(EarClip, PointInTriangleCountsTheBorder) {
  const Point2d a{0, 0}, b{0, 1}, c{1, 0};
  EXPECT_TRUE(pointInTriangle(a, b, c, {0.25, 0.25}));
  EXPECT_TRUE(pointInTriangle(a, b, c, {0.5, 0.5}));
  EXPECT_TRUE(pointInTriangle(a, b, c, {0.0, 0.0}));
  EXPECT_FALSE(pointInTriangle(a, b, c, {0.6, 0.6}));
}

// Clockwise polygons with reflex corners: the triangles are counter-
// clockwise, their areas add to the polygon's, and no point lies inside two.
TEST(EarClip, ReflexPolygonsCoveredExactlyOnce) {
  const TrimLoop shapes[] = {
      // L shape, area 3.
      {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}},
      // Comb with two notches, area 4.
      {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 0}, {2.5, 0.5}, {2, 0}},
      // A star-like dent on the bottom.
      {{0, 0}, {0, 3}, {3, 3}, {3, 0}, {2, 0}, {1.5, 1.5}, {1, 0}},
  };
  for (const TrimLoop &poly : shapes) {
    TriangleRecorder r;
    triangulateLoop(poly, r);
    ASSERT_EQ(r.tris.size(), poly.size() - 2);
    double sum = 0.0;
    for (const PlaneTriangle &t : r.tris) {
      EXPECT_GT(nurbs_fixtures::signedArea(t), 0.0);
      sum += nurbs_fixtures::signedArea(t);
    }
    EXPECT_NEAR(sum, -0.5 * loopDoubledArea(poly), 1e-12);
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j) {
        const Point2d p{(i + 0.37) * 0.0777, (j + 0.61) * 0.0777};
        int covers = 0;
        for (const PlaneTriangle &t : r.tris) covers += strictlyInside(t, p, 1e-12);
        EXPECT_LE(covers, 1);
        if (covers == 1) {
          EXPECT_TRUE(pointInLoop(poly, p));
        }
      }
  }
}

TEST(EarClip, ReflexCornerIsNotCut) {
  const TrimLoop L{{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  TriangleRecorder r;
  triangulateLoop(L, r);
  // Point 3 (1, 1) is reflex: while convex ears remain it is never the ear tip.
  for (size_t k = 0; k + 1 < r.tris.size(); ++k) EXPECT_FALSE(same(r.tris[k].p[0], L[3]));
}

TEST(EarClip, CounterClockwiseStillGivesAllTriangles) {
  const TrimLoop ccw{{0, 0}, {1, 0}, {1, 1}, {0.5, 2}, {0, 1}};
  TriangleRecorder r;
  triangulateLoop(ccw, r);
  ASSERT_EQ(r.tris.size(), 3u);
  // No ear exists: the first active point is cut every time.
  expectTriangle(r.tris[0], ccw[0], ccw[4], ccw[1]);
  expectTriangle(r.tris[1], ccw[1], ccw[4], ccw[2]);
}

TEST(EarClip, PointOnCandidateEdgeBlocksTheEar) {
  // The ear at point 0 would close along (0, 0)-(2, 0), on which point 2
  // lies; the first ear is therefore point 1's.
  const TrimLoop poly{{1, 2}, {2, 0}, {1, 0}, {0, 0}};
  TriangleRecorder r;
  triangulateLoop(poly, r);
  ASSERT_EQ(r.tris.size(), 2u);
  expectTriangle(r.tris[0], poly[1], poly[0], poly[2]);
}
