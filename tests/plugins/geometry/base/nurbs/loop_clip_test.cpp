// Intersection and difference of clockwise polygons against their areas.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/geometry/base/nurbs/loop_clip.h"

using namespace LUtils;

namespace loop_clip_test {

// Clockwise square [x0, x1] × [y0, y1] (up the left side first).
TrimLoop clockwiseBox(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}; }

double totalArea(const std::vector<TrimLoop> &loops) {
  double a = 0.0;
  for (const TrimLoop &l : loops) a += -0.5 * loopDoubledArea(l);
  return a;
}

} // namespace loop_clip_test

using namespace loop_clip_test;

TEST(LoopClip, OverlappingSquares) {
  const TrimLoop a = clockwiseBox(0, 0, 2, 2), b = clockwiseBox(1, 1, 3, 3);
  std::vector<TrimLoop> in;
  intersectLoops(a, b, in);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_NEAR(totalArea(in), 1.0, 1e-12);
  for (const Point2d &p : in[0]) {
    EXPECT_GE(p.x, 1.0 - 1e-12);
    EXPECT_GE(p.y, 1.0 - 1e-12);
  }
  std::vector<TrimLoop> out;
  EXPECT_EQ(subtractLoop(a, b, out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(totalArea(out), 3.0, 1e-12);
}

TEST(LoopClip, NestedAndApart) {
  const TrimLoop big = clockwiseBox(0, 0, 4, 4), small = clockwiseBox(1, 1, 2, 2), far = clockwiseBox(5, 5, 6, 6);
  std::vector<TrimLoop> r;
  intersectLoops(small, big, r);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(totalArea(r), 1.0, 1e-12);
  r.clear();
  intersectLoops(big, small, r);
  EXPECT_NEAR(totalArea(r), 1.0, 1e-12);
  r.clear();
  intersectLoops(big, far, r);
  EXPECT_TRUE(r.empty());

  EXPECT_EQ(subtractLoop(small, big, r), 1);
  EXPECT_EQ(subtractLoop(big, small, r), 2);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(subtractLoop(big, far, r), 3);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(totalArea(r), 16.0, 1e-12);
}

// Vertices of one polygon on the edges or vertices of the other: the pieces
// still have the right areas.
TEST(LoopClip, TouchingConfigurations) {
  struct Case {
    TrimLoop a, b;
    double inter, diff;
  };
  const Case cases[] = {
      // A diamond with vertices on A's top and right edges.
      {clockwiseBox(0, 0, 2, 2), {{1, 2}, {2, 3}, {3, 2}, {2, 1}}, 0.5, 3.5},
      // B enters A through A's vertex (2, 2) and leaves through its right side.
      {clockwiseBox(0, 0, 2, 2), {{2, 2}, {3, 2.5}, {3, 0.5}, {1.5, 1}}, 0.5 * (2 - 2.5 / 3) * 0.5,
       4 - 0.5 * (2 - 2.5 / 3) * 0.5},
      // A band through A with no corner of A inside it: the piece is made of
      // crossing points and B's own vertices only.
      {clockwiseBox(0, 0, 2, 2), clockwiseBox(-1, 0.5, 3, 1), 1.0, 3.0},
      // B only touches A's vertex (2, 2) from outside: nothing is cut.
      {clockwiseBox(0, 0, 2, 2), {{1, 3}, {3, 3}, {3, 1}, {2, 2}}, 0.0, 4.0},
  };
  for (const Case &c : cases) {
    std::vector<TrimLoop> in, out;
    intersectLoops(c.a, c.b, in);
    subtractLoop(c.a, c.b, out);
    EXPECT_NEAR(totalArea(in), c.inter, 1e-9);
    EXPECT_NEAR(totalArea(out), c.diff, 1e-9);
  }
}
