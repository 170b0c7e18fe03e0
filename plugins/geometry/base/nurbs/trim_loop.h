// Point2d, TrimLoop and the tolerant planar predicates of the parameter
// plane (x along v, y along u) that all trimming stands on.
#pragma once

#include <vector>

namespace LUtils {

struct Point2d {
  double x = 0.0, y = 0.0;
  Point2d() = default;
  constexpr Point2d(double x_, double y_) : x(x_), y(y_) {}
};

// A closed polyline: the last point connects back to the first and is not
// repeated.
using TrimLoop = std::vector<Point2d>;

// All predicates are pure, allocate nothing and compare with the absolute
// tolerance kNurbsParamTolerance (1e-12).

// (B - A) × (C - A): positive when A, B, C turn counter-clockwise.
double orient(const Point2d &a, const Point2d &b, const Point2d &c);
// The tolerant sign of orient.
int orientSign(const Point2d &a, const Point2d &b, const Point2d &c);
// P strictly between A and B on their line.
bool onSegmentInterior(const Point2d &a, const Point2d &b, const Point2d &p);
bool samePoint(const Point2d &p, const Point2d &q);
// A proper crossing: touching at an end point or overlapping on one line is none.
bool segmentsCrossProperly(const Point2d &a, const Point2d &b, const Point2d &c, const Point2d &d);
// The point of line A-B where it meets line C-D; false for (nearly) parallel lines.
bool lineIntersection(const Point2d &a, const Point2d &b, const Point2d &c, const Point2d &d, Point2d &out);
// Whether path Ap-P-An crosses path Bp-P-Bn at their common vertex P.
bool crossesAtSharedVertex(const Point2d &p, const Point2d &bp, const Point2d &bn, const Point2d &ap,
                           const Point2d &an);
// Inside or on the loop; an empty loop contains nothing.
bool pointInLoop(const TrimLoop &loop, const Point2d &p);
bool loopSelfIntersects(const TrimLoop &loop);
// Twice the signed area, positive counter-clockwise; never halved, and every
// threshold on it is on the doubled value.
double loopDoubledArea(const TrimLoop &loop);

} // namespace LUtils
