// The planar predicates of the trimming code.
#include "plugins/geometry/base/nurbs/trim_loop.h"

#include "plugins/geometry/base/nurbs/nurbs_work_array.h"

namespace LUtils {

namespace {

// Answers side, crossing and containment questions about points and closed polylines, mostly
// through the sign of one cross product. Values within kEps of zero count as sign 0, so a negative
// product of two signs means strictly opposite sides, and touching gives 0. Loops are walked with
// the index modulo their size, which brings in the closing edge. No state is kept between calls.
constexpr double kEps = kNurbsParamTolerance;

// A far point in a fixed, irregular direction, so that the ray from P rarely
// runs through a loop vertex of a real trim.
constexpr double kFarX = 12341341.12345;
constexpr double kFarY = 13343434.14541;

inline int tolerantSign(double d) {
  if (-kEps < d && d < kEps) return 0;
  return d < 0.0 ? -1 : 1;
}

inline double distSqr(const Point2d &a, const Point2d &b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

} // namespace

double orient(const Point2d &a, const Point2d &b, const Point2d &c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

int orientSign(const Point2d &a, const Point2d &b, const Point2d &c) { return tolerantSign(orient(a, b, c)); }

bool onSegmentInterior(const Point2d &a, const Point2d &b, const Point2d &p) {
  const double o = orient(a, b, p);
  if (tolerantSign(o) != 0 && o != 0.0) return false;
  // P must be nearer to each end than the ends are to each other, which rejects the ends
  // themselves and points beyond them.
  const double ab = distSqr(a, b);
  return ab > distSqr(a, p) + kEps && ab > distSqr(b, p) + kEps;
}

bool samePoint(const Point2d &p, const Point2d &q) {
  const double dx = p.x - q.x, dy = p.y - q.y;
  return -kEps < dx && dx < kEps && -kEps < dy && dy < kEps;
}

bool segmentsCrossProperly(const Point2d &a, const Point2d &b, const Point2d &c, const Point2d &d) {
  return orientSign(a, b, c) * orientSign(a, b, d) < 0 && orientSign(c, d, a) * orientSign(c, d, b) < 0;
}

bool lineIntersection(const Point2d &a, const Point2d &b, const Point2d &c, const Point2d &d, Point2d &out) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double wx = d.x - c.x, wy = d.y - c.y;
  const double den = dy * wx - dx * wy;
  if (-kEps < den && den < kEps) return false;
  // t is the fraction along A-B and is not clamped, so the point may lie outside both segments.
  // For (0,0)-(2,0) and (1,-1)-(1,1), den is -4, t is 0.5 and the result is (1,0).
  const double t = ((c.y - a.y) * wx - (c.x - a.x) * wy) / den;
  out = Point2d(a.x + t * dx, a.y + t * dy);
  return true;
}

bool crossesAtSharedVertex(const Point2d &p, const Point2d &bp, const Point2d &bn, const Point2d &ap,
                           const Point2d &an) {
  const int s0 = orientSign(bp, p, bn);
  const int s1 = orientSign(bp, p, ap);
  const int s2 = orientSign(bp, p, an);
  const int s3 = orientSign(p, bn, ap);
  const int s4 = orientSign(p, bn, an);
  // Where B turns at P, a point is inside its wedge when its signs against both arms equal s0. The
  // paths cross when exactly one of Ap and An is inside.
  if (s1 == s0) {
    if (s2 != s0) return s3 == s0;
    if (s3 == s0) return s4 != s0;
    return s4 == s0;
  }
  if (s2 != s0) return false;
  return s4 == s0;
}

bool pointInLoop(const TrimLoop &loop, const Point2d &p) {
  const size_t n = loop.size();
  const Point2d far(p.x + kFarX, p.y + kFarY);
  int crossings = 0;
  for (size_t i = 0; i < n; ++i) {
    const Point2d &a = loop[i];
    const Point2d &b = loop[(i + 1) % n];
    // The interior test below excludes end points, so vertices need their own check; b is checked
    // as the next edge's a.
    if (samePoint(p, a)) return true;
    const double ab = distSqr(a, b);
    if (orientSign(a, b, p) == 0 && ab > distSqr(a, p) + kEps && ab > distSqr(b, p) + kEps) return true;
    if (orientSign(a, b, p) * orientSign(a, b, far) < 0 && orientSign(p, far, a) * orientSign(p, far, b) < 0)
      ++crossings;
  }
  return (crossings & 1) != 0;
}

bool loopSelfIntersects(const TrimLoop &loop) {
  const size_t n = loop.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i) {
    // Starts at i + 2 because neighbouring edges meet at a vertex.
    for (size_t j = i + 2; j + 1 <= n; ++j) {
      // The first and last edges share p0 and are compared too: a shared
      // vertex is never a proper crossing.
      if (segmentsCrossProperly(loop[i], loop[(i + 1) % n], loop[j], loop[(j + 1) % n])) return true;
    }
  }
  return false;
}

double loopDoubledArea(const TrimLoop &loop) {
  const size_t n = loop.size();
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Point2d &a = loop[i];
    const Point2d &b = loop[(i + 1) % n];
    // The unit square taken counter-clockwise from (0,0) sums to 0 + 2 + 0 + 0 = 2.
    sum += (a.x + b.x) * (b.y - a.y);
  }
  return sum;
}

} // namespace LUtils
