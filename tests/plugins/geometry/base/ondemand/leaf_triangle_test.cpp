// StaticTriangle and MovingTriangle: the ray test against a double-precision
// 3x3 solve on random rays, the boundary cases of each test, the moving
// triangle at a time against the triangle placed there, and the box split
// against the triangle clipped to each half-space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "plugins/geometry/base/ondemand/moving_triangle.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"

using LUtils::MovingBox;
using LUtils::MovingTriangle;
using LUtils::RayHit;
using LUtils::StaticBox;
using LUtils::StaticTriangle;
using LUtils::Vector;

namespace {

// t, u, v of o + t d = p0 + u (p1 - p0) + v (p2 - p0), by elimination with
// partial pivoting in double; false when the system is singular.
bool leafSolve3(const Vector &o, const Vector &d, const Vector *p, double &t, double &u, double &v) {
  // Each row is one axis of t d - u (p1 - p0) - v (p2 - p0) = p0 - o: columns 0 to 2 hold the
  // factors of t, u and v, column 3 the right side.
  double a[3][4];
  for (int r = 0; r < 3; r++) {
    a[r][0] = d[r];
    // The triangle's edges are single precision by definition.
    a[r][1] = -double(p[1][r] - p[0][r]);
    a[r][2] = -double(p[2][r] - p[0][r]);
    // Unlike the edges, this difference is taken in double, so the reference carries no
    // single-precision rounding of the origin's offset.
    a[r][3] = double(p[0][r]) - double(o[r]);
  }
  for (int c = 0; c < 3; c++) {
    int best = c;
    // The largest remaining entry of the column becomes the pivot, which keeps the factor f at 1
    // or below for the rows under it and limits the growth of rounding errors.
    for (int r = c + 1; r < 3; r++)
      if (std::fabs(a[r][c]) > std::fabs(a[best][c])) best = r;
    // Only an exact zero counts as singular. A nearly singular system still yields numbers, so the
    // caller has to drop nearly parallel rays itself.
    if (a[best][c] == 0.0) return false;
    std::swap(a[c], a[best]);
    for (int r = 0; r < 3; r++) {
      // Rows above the pivot are cleared as well as those below. That leaves a diagonal matrix,
      // and each unknown is then a single division with no back substitution.
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      // Starting at column c is enough, because earlier passes have already zeroed the pivot row
      // to its left. f is computed before the loop since the first step overwrites a[r][c].
      for (int k = c; k < 4; k++) a[r][k] -= f * a[c][k];
    }
  }
  t = a[0][3] / a[0][0];
  u = a[1][3] / a[1][1];
  v = a[2][3] / a[2][2];
  return true;
}

float leafRand(std::mt19937 &g, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(g); }

// The language leaves the order of the three draws open, so a fixed seed may give other vectors
// with another compiler. Tests should rely on properties of the vectors, not on particular values.
Vector leafRandVector(std::mt19937 &g, float r) {
  return Vector(leafRand(g, -r, r), leafRand(g, -r, r), leafRand(g, -r, r));
}

// The direction is passed on as given, not normalized, so distances count in multiples of d: with
// d = target - o the target lies at t = 1.
RayHit leafRay(const Vector &o, const Vector &d, double a = 0.0, double b = 1e9, float time = 0.0f) {
  RayHit r;
  r.init(o, d, a, b, time, 0);
  return r;
}

// A static triangle from the pool with the given corners.
struct PooledStatic {
  LUtils::ChildList<StaticTriangle> list;
  StaticTriangle *tri;
  PooledStatic(const Vector &a, const Vector &b, const Vector &c, int id = 5) {
    // The owner is null, so these tests exercise the triangle on its own. The default id 5 is the
    // one the hitID check and the skip id case expect.
    tri = LUtils::addChild(list, nullptr, id);
    tri->v[0] = a;
    tri->v[1] = b;
    tri->v[2] = c;
  }
  ~PooledStatic() { LUtils::freeChildren(list); }
};

// Start corners belong to time t0 and end corners to t1; init turns them into a base position at
// time 0 and a velocity. The list holds the triangle until the destructor frees it.
struct PooledMoving {
  LUtils::ChildList<MovingTriangle> list;
  MovingTriangle *tri;
  PooledMoving(const Vector start[3], const Vector end[3], float t0, float t1, int id = 5) {
    tri = LUtils::addChild(list, nullptr, id);
    tri->init(start, end, t0, t1);
  }
  ~PooledMoving() { LUtils::freeChildren(list); }
};

} // namespace

TEST(LeafTriangle, RandomRaysAgreeWithADoubleSolve) {
  std::mt19937 g(20261217);
  int compared = 0, hits = 0;
  for (int i = 0; i < 100000; i++) {
    PooledStatic s(leafRandVector(g, 1.0f), leafRandVector(g, 1.0f), leafRandVector(g, 1.0f));
    const Vector o = leafRandVector(g, 3.0f);
    // The ray aims at a point in a cube slightly larger than the one holding the corners, so both
    // hits and misses come up often.
    const Vector d = leafRandVector(g, 1.2f) - o;
    double t, u, v;
    if (!leafSolve3(o, d, s.tri->v, t, u, v)) continue;
    // The smallest of the three corner weights: positive inside the triangle, negative outside,
    // near zero at a border. For u = 0.7, v = 0.4 it is 1 - 1.1 = -0.1, a miss.
    const double edge = std::min({u, v, 1.0 - u - v});
    const Vector n = crossf(s.tri->v[1] - s.tri->v[0], s.tri->v[2] - s.tri->v[0]);
    // Near an edge or nearly parallel, either answer is right.
    if (std::fabs(edge) < 1e-6 || std::fabs(dotf(n, d)) < 1e-6f * n.length() * d.length()) continue;
    // Planes behind the origin or right at it are left out, because the solve knows nothing of the
    // ray's lower bound 0 and would report them as hits.
    if (t < 1e-6) continue;
    RayHit r = leafRay(o, d);
    const int got = s.tri->intersect(r);
    compared++;
    ASSERT_EQ(got, edge > 0.0 ? 1 : 0) << i;
    if (!got) continue;
    hits++;
    // The distance is compared relative to its size, since t has no fixed scale; the weights lie
    // in [0, 1] and take an absolute tolerance.
    EXPECT_NEAR(r.hitDist, t, 1e-6 * std::fabs(t)) << i;
    EXPECT_NEAR(r.w1, u, 1e-5) << i;
    EXPECT_NEAR(r.w2, v, 1e-5) << i;
    EXPECT_EQ(r.hitPrim, s.tri);
    EXPECT_EQ(r.hitID, 5);
  }
  // The skips above could otherwise empty the test unnoticed; these floors make sure that enough
  // rays were compared and enough of them hit.
  EXPECT_GT(compared, 80000);
  EXPECT_GT(hits, 5000);
}

TEST(LeafTriangle, BoundaryCases) {
  // Corners (0,0,0), (1,0,0), (0,1,0): a ray down from (x, y, 1) meets the
  // plane at t = 1 with u = x, v = y, exactly.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    Vector origin, dir;
    // a and b bound the ray; nearest is the distance of the closest hit so far, set separately so
    // that it can differ from b.
    double a, b, nearest;
    int skip;
    int hit;
  };
  const Vector down(0, 0, -1);
  // The distance test is open and the weight test closed: t equal to a bound or to the nearest hit
  // misses, while a point exactly on an edge or corner hits. A NaN in the bounds, the nearest
  // distance or the direction must end as a miss. The skip value -1 matches no triangle here, as
  // the id is 5.
  const Case cases[] = {
      {"inside", Vector(0.25f, 0.25f, 1), down, 0, 10, 10, -1, 1},
      {"t at the lower bound", Vector(0.25f, 0.25f, 1), down, 1, 10, 10, -1, 0},
      {"t at the upper bound", Vector(0.25f, 0.25f, 1), down, 0, 1, 1, -1, 0},
      {"bounds in reverse order", Vector(0.25f, 0.25f, 1), down, 10, 0, 10, -1, 1},
      {"t at the nearest hit", Vector(0.25f, 0.25f, 1), down, 0, 10, 1, -1, 0},
      {"just before the nearest hit", Vector(0.25f, 0.25f, 1), down, 0, 10, 1.0000001, -1, 1},
      {"u = 0", Vector(0, 0.5f, 1), down, 0, 10, 10, -1, 1},
      {"u = 1", Vector(1, 0, 1), down, 0, 10, 10, -1, 1},
      {"v = 0", Vector(0.5f, 0, 1), down, 0, 10, 10, -1, 1},
      {"u + v = 1", Vector(0.5f, 0.5f, 1), down, 0, 10, 10, -1, 1},
      {"corner 0", Vector(0, 0, 1), down, 0, 10, 10, -1, 1},
      {"u < 0", Vector(-1e-6f, 0.5f, 1), down, 0, 10, 10, -1, 0},
      {"u + v > 1", Vector(0.5f, 0.50001f, 1), down, 0, 10, 10, -1, 0},
      {"parallel (det 0)", Vector(-1, 0.25f, 0), Vector(1, 0, 0), 0, 10, 10, -1, 0},
      {"nearly parallel", Vector(0.25f, 0.25f, 1e-3f), Vector(1e-3f, 0, -1e-3f), 0, 10, 10, -1, 1},
      {"back side", Vector(0.25f, 0.25f, -1), Vector(0, 0, 1), 0, 10, 10, -1, 1},
      {"skip id", Vector(0.25f, 0.25f, 1), down, 0, 10, 10, 5, 0},
      {"behind the origin", Vector(0.25f, 0.25f, -1), down, 0, 10, 10, -1, 0},
      {"infinite far bound", Vector(0.25f, 0.25f, 1), down, 0, inf, inf, -1, 1},
      {"NaN bound", Vector(0.25f, 0.25f, 1), down, nan, 10, 10, -1, 0},
      {"NaN nearest", Vector(0.25f, 0.25f, 1), down, 0, 10, nan, -1, 0},
      {"NaN direction", Vector(0.25f, 0.25f, 1), Vector(0, 0, float(nan)), 0, 10, 10, -1, 0},
  };
  PooledStatic s(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0));
  for (const Case &c : cases) {
    RayHit r = leafRay(c.origin, c.dir, c.a, c.b);
    // Must follow leafRay, whose init sets up the record and would otherwise overwrite these
    // values.
    r.hitDist = c.nearest;
    r.skipID = c.skip;
    const RayHit before = r;
    EXPECT_EQ(s.tri->intersect(r), c.hit) << c.name;
    if (!c.hit) {
      EXPECT_EQ(r.hitPrim, nullptr) << c.name;
      // A miss must leave the nearest distance alone, or later triangles would be tested against a
      // wrong limit. The NaN case needs its own test because NaN never equals itself.
      EXPECT_TRUE(r.hitDist == before.hitDist || std::isnan(before.hitDist)) << c.name;
      continue;
    }
    EXPECT_EQ(r.hitPrim, s.tri) << c.name;
    EXPECT_EQ(r.w1 + r.w2 + r.w0, 1.0f) << c.name;
  }
  // The exact weights on the borders.
  RayHit r = leafRay(Vector(0.5f, 0.5f, 1), down, 0, 10);
  // (0.5, 0.5) is the middle of the edge between corners 1 and 2, so corner 0 gets weight 0 and
  // the other two a half each.
  ASSERT_EQ(s.tri->intersect(r), 1);
  EXPECT_EQ(r.w1, 0.5f);
  EXPECT_EQ(r.w2, 0.5f);
  EXPECT_EQ(r.w0, 0.0f);
  EXPECT_EQ(r.hitDist, 1.0);
  // From behind, the normal points along the ray.
  RayHit back = leafRay(Vector(0.25f, 0.25f, -1), Vector(0, 0, 1), 0, 10);
  Vector n;
  // No intersect call comes first: the normal is that of the edges, (1,0,0) x (0,1,0) = (0,0,1),
  // and is not turned to face the ray.
  s.tri->getGeomNormal(n, back);
  EXPECT_EQ(n, Vector(0, 0, 1));
  EXPECT_GT(dotf(n, back.direction), 0.0f);
  EXPECT_EQ(s.tri->getPrimitiveType(), LUtils::primitiveStaticTriangle);
  EXPECT_EQ(s.tri->canSplitBBox(), 1);
  EXPECT_EQ(s.tri->isDynamic(), 0);
}

TEST(LeafTriangle, MovingTriangleAtATimeIsTheTriangleThere) {
  std::mt19937 g(7);
  const float t0 = 0.25f, t1 = 0.75f;
  for (int i = 0; i < 200; i++) {
    Vector start[3], end[3];
    for (int k = 0; k < 3; k++) {
      start[k] = leafRandVector(g, 1.0f);
      end[k] = start[k] + leafRandVector(g, 0.3f);
    }
    PooledMoving m(start, end, t0, t1);
    for (int k = 0; k < 3; k++) {
      for (int a = 0; a < 3; a++) {
        // The corner is rebuilt from base and velocity rather than stored, so it matches the input
        // only up to rounding.
        EXPECT_NEAR(m.tri->cornerAt(k, t0)[a], start[k][a], 1e-6);
        EXPECT_NEAR(m.tri->cornerAt(k, t1)[a], end[k][a], 1e-6);
      }
    }
    const float tau = leafRand(g, t0, t1);
    const float f = (tau - t0) / (t1 - t0);
    Vector at[3];
    // The static triangle gets the very corners the moving one computes at tau. That is why
    // distances, weights and normals can be compared for exact equality below.
    for (int k = 0; k < 3; k++) at[k] = m.tri->cornerAt(k, tau);
    PooledStatic s(at[0], at[1], at[2]);
    const Vector o = leafRandVector(g, 3.0f);
    // The aim is the centroid at t0. By tau the triangle may have moved off the ray, so a miss is
    // a valid outcome too, as long as both triangles agree.
    const Vector target = (start[0] + start[1] + start[2]) * (1.0f / 3.0f);
    RayHit rm = leafRay(o, target - o, 0.0, 1e9, tau), rs = leafRay(o, target - o, 0.0, 1e9, tau);
    const int hm = m.tri->intersect(rm), hs = s.tri->intersect(rs);
    ASSERT_EQ(hm, hs) << i;
    EXPECT_EQ(rm.hitDist, rs.hitDist);
    EXPECT_EQ(rm.w1, rs.w1);
    Vector nm, ns;
    m.tri->getGeomNormal(nm, rm);
    s.tri->getGeomNormal(ns, rs);
    EXPECT_EQ(nm, ns);
    // Against the corners interpolated from the two ends directly.
    for (int k = 0; k < 3; k++)
      for (int a = 0; a < 3; a++) EXPECT_NEAR(at[k][a], start[k][a] + (end[k][a] - start[k][a]) * f, 1e-5);
  }
}

TEST(LeafTriangle, MovingIntervalIsHalfOpen) {
  const Vector start[3] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
  const Vector end[3] = {Vector(0, 0, 1), Vector(1, 0, 1), Vector(0, 1, 1)};
  // The triangle rises from z = 0 to 1 within 0.25, a velocity of 4.
  PooledMoving m(start, end, 0.25f, 0.5f);
  struct Case {
    float time;
    int hit;
  };
  // The end time is excluded, so of two triangles with adjoining intervals just one answers at the
  // shared time. NaN fails the interval test and misses.
  for (const Case c : {Case{0.25f, 1}, Case{0.3f, 1}, Case{0.49999f, 1}, Case{0.5f, 0}, Case{0.2f, 0},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    RayHit r = leafRay(Vector(0.2f, 0.2f, 5), Vector(0, 0, -1), 0, 10, c.time);
    EXPECT_EQ(m.tri->intersect(r), c.hit) << c.time;
    if (c.hit) {
      // At time 0.3 the plane is at z = 0.05 * 4 = 0.2, and the ray from z = 5 meets it at 4.8.
      EXPECT_NEAR(r.hitDist, 5.0 - (c.time - 0.25) * 4.0, 1e-5) << c.time;
    }
  }
  // A bundle's current ray's time places the normal.
  Vector origin[2] = {Vector(0, 0, 0), Vector(0, 0, 0)}, direction[2] = {Vector(0, 0, 1), Vector(0, 0, 1)};
  double lo[2] = {0, 0}, hi[2] = {1, 1}, hd[2] = {1, 1};
  // Of the two times only the second lies in the triangle's interval [0.25, 0.5).
  float time[2] = {0.0f, 0.3f};
  LUtils::GenericPrimitive *hp[2] = {nullptr, nullptr};
  float w0[2], w1[2], w2[2];
  int hid[2], sid[2], fi[2];
  uint64_t ft[2], st[2];
  LUtils::RayBundle b{2, 1, 0, origin, direction, lo, hi, time, hd, hp, w0, w1, w2, hid, sid, fi, ft, st};
  Vector n;
  m.tri->getGeomNormalBundle(n, b);
  EXPECT_EQ(n, Vector(0, 0, 1));
  EXPECT_EQ(m.tri->getPrimitiveType(), LUtils::primitiveMovingTriangle);
  MovingBox box;
  m.tri->getBBox(box);
  EXPECT_EQ(box.t0, 0.25f);
  EXPECT_EQ(box.t1, 0.5f);
  // box1 bounds the velocities, here 4 along z for each corner. box0 bounds the positions carried
  // back to time 0, which gives z = 0 - 4 * 0.25 = -1.
  EXPECT_EQ(box.box1.min, Vector(0, 0, 4));
  EXPECT_EQ(box.box1.max, Vector(0, 0, 4));
  EXPECT_EQ(box.box0.min, Vector(0, 0, -1));
}

namespace {

// A polygon of points with a second space riding along (the moving
// triangle's velocities), clipped to one side of a plane in the first or the
// second space, in double.
struct ClipPoint {
  // Entries 0 to 2 are the first space, 3 to 5 the second.
  double p[6];
};

// Walks the edges in order, keeping each start point on the wanted side and adding a point where
// an edge crosses the plane. Points exactly on the plane count as inside for both sides; an empty
// polygon gives an empty result.
std::vector<ClipPoint> clipHalf(const std::vector<ClipPoint> &poly, int coord, double value, bool below) {
  std::vector<ClipPoint> out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; i++) {
    const ClipPoint &a = poly[i], &b = poly[(i + 1) % n];
    const double da = a.p[coord] - value, db = b.p[coord] - value;
    const bool ina = below ? da <= 0 : da >= 0, inb = below ? db <= 0 : db >= 0;
    if (ina) out.push_back(a);
    // The product test leaves out edges that merely touch the plane with an end, since that end is
    // already kept as a point. It also ensures da - db is not zero.
    if (ina != inb && da * db < 0) {
      ClipPoint c;
      // With da = -1 and db = 3, s is 0.25, a quarter of the way from a to b. The same s blends
      // all six entries, so the other space follows the cut.
      const double s = da / (da - db);
      for (int k = 0; k < 6; k++) c.p[k] = a.p[k] + (b.p[k] - a.p[k]) * s;
      out.push_back(c);
    }
  }
  return out;
}

// first is the offset of the space to compare, 0 or 3. clampAxis is the axis whose bound on the
// cut must equal the plane, or -1 if no bound is clamped.
void expectBoxNear(const StaticBox &got, const std::vector<ClipPoint> &poly, int first, int clampAxis, double value,
                   bool below, const char *what) {
  if (poly.empty()) {
    for (int a = 0; a < 3; a++) {
      // The split writes the plane's value into this axis even when nothing lies on that side, so
      // it does not hold the empty marks.
      if (a == clampAxis) continue;
      EXPECT_EQ(got.min[a], 1e20f) << what;
      EXPECT_EQ(got.max[a], -1e20f) << what;
    }
    return;
  }
  for (int a = 0; a < 3; a++) {
    double lo = 1e30, hi = -1e30;
    for (const ClipPoint &q : poly) {
      lo = std::min(lo, q.p[first + a]);
      hi = std::max(hi, q.p[first + a]);
    }
    // The bound at the plane is the plane itself, even if the polygon ends short of it: max for
    // the lower side, min for the upper.
    if (a == clampAxis) (below ? hi : lo) = value;
    EXPECT_NEAR(got.min[a], lo, 1e-5) << what << " axis " << a;
    EXPECT_NEAR(got.max[a], hi, 1e-5) << what << " axis " << a;
  }
}

} // namespace

TEST(LeafTriangle, SplitBoxIsTheBoxOfTheClippedTriangle) {
  std::mt19937 g(99);
  for (int i = 0; i < 500; i++) {
    Vector c[3], vel[3];
    for (int k = 0; k < 3; k++) {
      c[k] = leafRandVector(g, 1.0f);
      vel[k] = leafRandVector(g, 0.5f);
    }
    const int axis = i % 3;
    // The range reaches past the corners' own limit of 1, so some planes leave the whole triangle
    // on one side.
    const float value = leafRand(g, -1.2f, 1.2f);
    PooledStatic s(c[0], c[1], c[2]);
    StaticBox left, right;
    s.tri->splitBBox(axis, value, left, right);
    std::vector<ClipPoint> poly;
    for (int k = 0; k < 3; k++) poly.push_back({{c[k].x, c[k].y, c[k].z, 0, 0, 0}});
    expectBoxNear(left, clipHalf(poly, axis, value, true), 0, axis, value, true, "static left");
    expectBoxNear(right, clipHalf(poly, axis, value, false), 0, axis, value, false, "static right");

    // Moving: base positions and velocities, split in either space.
    const Vector end[3] = {c[0] + vel[0], c[1] + vel[1], c[2] + vel[2]};
    PooledMoving m(c, end, 0.0f, 1.0f);
    // Changes every third round while axis changes each round, so six rounds cover all pairs of
    // axis and space.
    const int space = (i / 3) % 2;
    MovingBox ml, mr;
    // The axis sits in the low two bits and the space in bit 2: axis 1 of the velocities is 1 | 4
    // = 5. The plane is halved there because velocities span half the range of positions.
    m.tri->splitBBox(axis | space << 2, value * (space ? 0.5f : 1.0f), ml, mr);
    const float mv = value * (space ? 0.5f : 1.0f);
    std::vector<ClipPoint> mpoly;
    // Base and velocity are read back from the triangle, so rounding in init does not enter the
    // comparison.
    for (int k = 0; k < 3; k++)
      mpoly.push_back(
          {{m.tri->base[k].x, m.tri->base[k].y, m.tri->base[k].z, m.tri->vel[k].x, m.tri->vel[k].y, m.tri->vel[k].z}});
    const std::vector<ClipPoint> below = clipHalf(mpoly, 3 * space + axis, mv, true);
    const std::vector<ClipPoint> above = clipHalf(mpoly, 3 * space + axis, mv, false);
    expectBoxNear(space ? ml.box1 : ml.box0, below, 3 * space, axis, mv, true, "moving left, split space");
    // In the space that is not split no bound is clamped, yet its box still shrinks, because the
    // cut removes part of the triangle there too.
    expectBoxNear(space ? ml.box0 : ml.box1, below, 3 * (1 - space), -1, 0, true, "moving left, other space");
    expectBoxNear(space ? mr.box1 : mr.box0, above, 3 * space, axis, mv, false, "moving right, split space");
    expectBoxNear(space ? mr.box0 : mr.box1, above, 3 * (1 - space), -1, 0, false, "moving right, other space");
    // With nothing below the plane the left box keeps an empty time interval, so the full one is
    // expected only here.
    if (!below.empty()) {
      EXPECT_EQ(ml.t0, 0.0f);
      EXPECT_EQ(ml.t1, 1.0f);
    }
  }
}

TEST(LeafTriangle, SplitBoxEdgeCases) {
  // Corner 1 on the plane x = 1: in both boxes; edges touching only there add
  // no crossing.
  PooledStatic touch(Vector(0, 0, 0), Vector(1, 1, 0), Vector(0, 2, 1));
  StaticBox l, r;
  touch.tri->splitBBox(0, 1.0f, l, r);
  // The left box is that of the whole triangle, the right one shrinks to the single point of
  // corner 1.
  EXPECT_EQ(l.min, Vector(0, 0, 0));
  EXPECT_EQ(l.max, Vector(1, 2, 1));
  EXPECT_EQ(r.min, Vector(1, 1, 0));
  EXPECT_EQ(r.max, Vector(1, 1, 0));
  // All on one side: the other box stays empty but for the clamped bound.
  touch.tri->splitBBox(2, 5.0f, l, r);
  EXPECT_EQ(l.min, Vector(0, 0, 0));
  // The triangle ends at z = 1, but the bound facing the plane is set to 5.
  EXPECT_EQ(l.max, Vector(1, 2, 5));
  EXPECT_EQ(r.min, Vector(1e20f, 1e20f, 5));
  // The max stays at its empty mark on each axis, so min exceeds max and the box still reads as
  // empty.
  EXPECT_EQ(r.max, Vector(-1e20f, -1e20f, -1e20f));
  StaticBox whole;
  touch.tri->getBBox(whole);
  EXPECT_EQ(whole.min, Vector(0, 0, 0));
  EXPECT_EQ(whole.max, Vector(1, 2, 1));
  // A moving box with nothing on one side keeps that side's interval empty.
  const Vector s[3] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)};
  // Equal start and end corners give zero velocity, so the position box is the same as for a
  // triangle at rest.
  PooledMoving m(s, s, 0.0f, 0.5f);
  MovingBox ml, mr;
  m.tri->splitBBox(0, -1.0f, ml, mr);
  EXPECT_EQ(ml.t0, 1e20f);
  EXPECT_EQ(ml.t1, -1e20f);
  EXPECT_EQ(ml.box0.max.x, -1.0f);
  EXPECT_EQ(mr.t0, 0.0f);
  EXPECT_EQ(mr.t1, 0.5f);
  // The triangle starts at x = 0; its lower bound is moved out to the plane at -1.
  EXPECT_EQ(mr.box0.min.x, -1.0f);
  EXPECT_EQ(mr.box0.max.x, 1.0f);
}
