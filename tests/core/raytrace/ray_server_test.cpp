// Ray server behaviour at its edges: the id counter, skip ids, time intervals,
// the stored triangle form, bounds, bundles, bad input and concurrent ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/core/raytrace/scene_fixtures.h"
#include "utils/threads/thread_manager.h"

namespace raytrace_test {
namespace {

using LUtils::CoreRayServer;

const float unitTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

RayHit downRay(float x, float y, float time = 0.0f) {
  RayHit r;
  r.init(Vector(x, y, 5), Vector(0, 0, -1), 0.0, 100.0, time);
  return r;
}

TEST(RayServerIds, CounterTable) {
  struct Step {
    const char *op;
    int arg;
    int expect;
  };
  // On a fresh server the counter starts at 1; a reservation of 0 only peeks.
  const Step steps[] = {{"reserve", 0, 1}, {"reserve", 0, 1}, {"reserve", 5, 1}, {"next", 0, 6}, {"take", 0, 7},
                        {"takeN", 3, 8},   {"takeN", 0, 11},  {"next", 0, 11},   {"free", 0, 0}, {"next", 0, 1}};
  CoreRayServer rs;
  for (const Step &s : steps) {
    std::string op = s.op;
    if (op == "free") {
      rs.freeTree();
      continue;
    }
    int got = op == "reserve" ? rs.reserveTags(s.arg)
              : op == "next"  ? rs.nextTag()
              : op == "take"  ? rs.raycaster().takeIndex()
                              : rs.raycaster().takeIndices(s.arg);
    EXPECT_EQ(got, s.expect) << op << " " << s.arg;
  }
}

TEST(RayServerIds, ConcurrentReservationsNeverRepeat) {
  CoreRayServer rs;
  const int threads = 8, perThread = 1250; // 10^4 reservations in all
  std::vector<std::vector<std::pair<int, int>>> ranges(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++)
    pool.emplace_back([&, t] {
      for (int i = 0; i < perThread; i++) {
        int kind = (i + t) % 5, n = 1 + (i % 7);
        if (kind == 0) ranges[t].push_back({rs.nextTag(), 1});
        else if (kind == 1) ranges[t].push_back({rs.reserveTags(n), n});
        else if (kind == 2) ranges[t].push_back({rs.raycaster().takeIndex(), 1});
        else if (kind == 3) ranges[t].push_back({rs.raycaster().takeIndices(n), n});
        else rs.reserveTags(0); // a peek takes nothing
      }
    });
  for (auto &th : pool) th.join();
  std::vector<int> ids;
  for (auto &v : ranges)
    for (auto &r : v)
      for (int k = 0; k < r.second; k++) ids.push_back(r.first + k);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // Nothing was lost either: the ids are exactly 1 .. count.
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), int(ids.size()));
  EXPECT_EQ(rs.reserveTags(0), int(ids.size()) + 1);
}

TEST(RayServerTrace, SkipIdNeverHits) {
  CoreRayServer rs;
  float upper[9], lower[9];
  for (int k = 0; k < 9; k++) {
    upper[k] = unitTriangle[k] + (k % 3 == 2 ? 1.0f : 0.0f);
    lower[k] = unitTriangle[k];
  }
  rs.addTriangle(nullptr, 10, upper);
  rs.addTriangle(nullptr, 11, lower);
  SpherePrimitive sphere(Vec3d{0.2, 0.2, -3}, 0.5);
  rs.addPrimitive(&sphere, nullptr, 12);
  PlanePrimitive plane(Vec3d{0, 0, -4.5}, Vec3d{0, 0, 1});
  rs.addInfinitePrimitive(&plane, nullptr, 13);
  rs.build(1, 0, nullptr, nullptr);
  struct Case {
    int skip;
    int expectId;
    double expectDist;
  };
  const Case cases[] = {{-1, 10, 4.0}, {10, 11, 5.0}, {11, 10, 4.0}, {12, 10, 4.0}, {13, 10, 4.0}};
  for (const Case &c : cases) {
    RayHit r = downRay(0.2f, 0.2f);
    r.skipID = c.skip;
    rs.traceRay(r);
    EXPECT_EQ(r.hitID, c.expectId) << "skip " << c.skip;
    EXPECT_DOUBLE_EQ(r.hitDist, c.expectDist) << "skip " << c.skip;
  }
  // With the two triangles out of the way the sphere and then the plane are next.
  RayHit r = downRay(0.2f, 0.2f);
  r.minDist = 5.5;
  rs.traceRay(r);
  EXPECT_EQ(r.hitID, 12);
  EXPECT_NEAR(r.hitDist, 7.5, 1e-9);
  r = downRay(0.2f, 0.2f);
  r.minDist = 5.5;
  r.skipID = 12;
  rs.traceRay(r);
  EXPECT_EQ(r.hitID, 13);
  EXPECT_NEAR(r.hitDist, 9.5, 1e-9);
}

TEST(RayServerTrace, DistanceBoundsAreStrictInEitherOrder) {
  CoreRayServer rs;
  rs.addTriangle(nullptr, 1, unitTriangle);
  rs.build(1, 0, nullptr, nullptr);
  struct Case {
    double a, b;
    bool hit;
  };
  // The triangle lies at distance 5 from the ray's origin.
  const Case cases[] = {{0, 10, true},  {10, 0, true},    {5, 10, false},   {0, 5, false},
                        {10, 5, false}, {5.5, 10, false}, {4.9, 5.1, true}, {5.1, 4.9, true}};
  for (const Case &c : cases) {
    RayHit r = downRay(0.2f, 0.2f);
    r.minDist = c.a;
    r.maxDist = c.b;
    r.hitDist = std::max(c.a, c.b);
    EXPECT_EQ(rs.traceRay(r), c.hit ? 1 : 0) << c.a << " " << c.b;
    // A hit at the nearest distance found so far is not nearer.
    if (c.hit) {
      RayHit again = r;
      again.hitPrim = nullptr;
      EXPECT_EQ(rs.traceRay(again), 0) << c.a << " " << c.b;
    }
  }
}

TEST(RayServerTrace, MovingTriangleIntervalIsHalfOpen) {
  CoreRayServer rs;
  float end[9], still[9];
  for (int k = 0; k < 9; k++) {
    end[k] = unitTriangle[k] + (k % 3 == 0 ? 2.0f : 0.0f);   // moves +2 in x over its interval
    still[k] = unitTriangle[k] + (k % 3 == 1 ? 5.0f : 0.0f); // at y + 5, not moving
  }
  rs.addMovingTriangle(nullptr, 7, unitTriangle, end, 0.25f, 0.75f);
  rs.addMovingTriangle(nullptr, 8, still, still, 0.0f, 1.0f);
  rs.build(1, 0, nullptr, nullptr);
  struct Case {
    float x, y, time;
    int expectId;
  };
  const Case cases[] = {
      {0.2f, 0.2f, 0.25f, 7},                           // at t0 the triangle is at its start
      {1.2f, 0.2f, 0.5f, 7},                            // half way it has moved +1
      {0.2f, 0.2f, 0.5f, -1},                           // and left this point behind
      {2.2f, 0.2f, 0.7499f, 7},                         // just before t1
      {2.2f, 0.2f, 0.75f, -1},                          // t1 itself never hits
      {0.2f, 0.2f, 0.2f, -1},                           // before t0
      {0.2f, 5.2f, 0.0f, 8},                            // the triangle existing over the whole frame
      {0.2f, 5.2f, 0.999f, 8},  {0.2f, 5.2f, 1.0f, -1}, // time 1 hits no moving geometry
  };
  for (const Case &c : cases) {
    RayHit r = downRay(c.x, c.y, c.time);
    rs.traceRay(r);
    EXPECT_EQ(r.hitID, c.expectId) << "x " << c.x << " y " << c.y << " time " << c.time;
    if (c.expectId == 7) {
      float at[9];
      static_cast<LUtils::RayServerMovingTriangle *>(r.hitPrim)->trianglesAt(c.time, at);
      EXPECT_NEAR(at[0], 2.0f * (c.time - 0.25f) / 0.5f, 1e-5); // first corner's x at the ray time
    }
  }
}

TEST(RayServerTrace, StoredFormAndWeightsGiveTheHitPoint) {
  CoreRayServer rs;
  const float corners[9] = {1, 2, 0, 4, 2.5f, 0.5f, 1.5f, 6, -0.5f};
  rs.addTriangle(nullptr, 3, corners);
  rs.build(1, 0, nullptr, nullptr);
  RayHit r;
  r.init(Vector(2.0f, 3.5f, 9.0f), Vector(0.01f, -0.02f, -1.0f), 0.0, 1e9);
  ASSERT_EQ(rs.traceRay(r), 1);
  auto *tri = static_cast<LUtils::RayServerTriangle *>(r.hitPrim);
  // The stored form: first corner and the two edges from it.
  float base[9];
  tri->baseTriangle(r.faceTag, base);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(base[k], corners[k]);
    EXPECT_EQ(base[3 + k], corners[3 + k] - corners[k]);
    EXPECT_EQ(base[6 + k], corners[6 + k] - corners[k]);
  }
  EXPECT_EQ(r.hitID, 3);
  for (int k = 0; k < 3; k++) {
    double p = r.origin[k] + double(r.direction[k]) * r.hitDist;
    double blend = r.w0 * corners[k] + r.w1 * corners[3 + k] + r.w2 * corners[6 + k];
    EXPECT_NEAR(p, blend, 1e-5) << "axis " << k;
  }
  Vector n;
  tri->getGeomNormal(n, r);
  // Not normalised: twice the area, here along the edges' cross product.
  Vector expect = LUtils::crossf(tri->corner(r.faceTag, 1) - tri->corner(r.faceTag, 0),
                                 tri->corner(r.faceTag, 2) - tri->corner(r.faceTag, 0));
  EXPECT_NEAR(n.x, expect.x, 1e-5);
  EXPECT_NEAR(n.y, expect.y, 1e-5);
  EXPECT_NEAR(n.z, expect.z, 1e-5);
}

// A hit's triangle gives back the corners as registered, bit for bit, also
// where first corner plus edge rounds to another float.
TEST(RayServerTrace, HitTriangleKeepsItsRegisteredCorners) {
  CoreRayServer rs;
  const float corners[9] = {1e7f, 0.0f, 0.0f, 0.1f, 0.3f, 0.0f, 0.2f, -0.7f, 0.0f};
  ASSERT_NE(corners[0] + (corners[3] - corners[0]), corners[3]);
  rs.addTriangle(nullptr, 0, corners);
  rs.build(1, 0, nullptr, nullptr);
  RayHit r;
  r.init(Vector(0.15f, 0.0f, 5.0f), Vector(0.0f, 0.0f, -1.0f), 0.0, 1e9);
  ASSERT_EQ(rs.traceRay(r), 1);
  auto *tri = static_cast<LUtils::RayServerTriangle *>(r.hitPrim);
  for (int k = 0; k < 3; k++)
    for (int a = 0; a < 3; a++) EXPECT_EQ(tri->corner(r.faceTag, k)[a], corners[3 * k + a]) << k << " " << a;
}

// Triangles of three owners side by side, their ids repeating across the
// owners, so that the leaves mix owners: every hit points at its owner's one
// record and names its own triangle by faceTag, also after a rebuild that
// takes the store back and adds to it.
TEST(RayServerTrace, HitsShareTheirOwnersRecordAndNameTheirTriangle) {
  GeometryGenerator *owners[3];
  for (int k = 0; k < 3; k++) owners[k] = reinterpret_cast<GeometryGenerator *>(uintptr_t(64 * (k + 1)));
  const int count = 24, first = 16;
  std::vector<float> corners;
  for (int i = 0; i < count; i++) {
    const float x = 2.0f * float(i), c[9] = {x, 0, 0, x + 1, 0, 0.1f * float(i), x, 1, 0};
    corners.insert(corners.end(), c, c + 9);
  }
  CoreRayServer rs;
  auto add = [&](int from, int to) {
    for (int i = from; i < to; i++) rs.addTriangle(owners[i % 3], i / 3, &corners[9 * size_t(i)]);
  };
  add(0, first);
  rs.build(1, 0, nullptr, nullptr);
  for (int built : {first, count}) {
    if (built == count) {
      add(first, count);
      rs.build(1, 0, nullptr, nullptr);
    }
    LUtils::GenericPrimitive *record[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < built; i++) {
      RayHit r = downRay(2.0f * float(i) + 0.2f, 0.2f);
      ASSERT_EQ(rs.traceRay(r), 1) << i;
      EXPECT_EQ(r.hitID, i / 3) << i;
      ASSERT_EQ(r.hitPrim->owner, owners[i % 3]) << i;
      if (!record[i % 3]) record[i % 3] = r.hitPrim;
      EXPECT_EQ(r.hitPrim, record[i % 3]) << i;
      const auto *tri = static_cast<LUtils::RayServerTriangle *>(r.hitPrim);
      const float *c = &corners[9 * size_t(i)];
      for (int k = 0; k < 3; k++)
        EXPECT_EQ(tri->corner(r.faceTag, k), Vector(c[3 * k], c[3 * k + 1], c[3 * k + 2])) << i << " " << k;
      // The bundle's normal is that of its current ray's triangle.
      LUtils::RayBundleArrays<2> a;
      RayHit other = downRay(0.2f, 0.2f);
      rs.traceRay(other);
      a.set(0, other);
      a.set(1, r);
      LUtils::RayBundle b = a.bundle(2, 0);
      b.current = 1;
      Vector single, bundled;
      r.hitPrim->getGeomNormal(single, r);
      r.hitPrim->getGeomNormalBundle(bundled, b);
      EXPECT_EQ(bundled, single) << i;
      const Vector expect = LUtils::crossf(tri->corner(r.faceTag, 1) - tri->corner(r.faceTag, 0),
                                           tri->corner(r.faceTag, 2) - tri->corner(r.faceTag, 0));
      for (int k = 0; k < 3; k++) EXPECT_NEAR(single[k], expect[k], 1e-6) << i;
    }
    EXPECT_NE(record[0], record[1]);
    EXPECT_NE(record[1], record[2]);
  }
}

TEST(RayServerTrace, BadTrianglesAreNeverHit) {
  CoreRayServer rs;
  const float nan = NAN, inf = INFINITY;
  const float bad[][9] = {
      {0, 0, 0, 1, 0, 0, 2, 0, 0},   // collinear
      {0, 0, 0, 0, 0, 0, 0, 0, 0},   // a point
      {nan, 0, 0, 1, 0, 0, 0, 1, 0}, // not a number
      {0, 0, 0, inf, 0, 0, 0, 1, 0}, // infinite corner
  };
  for (int i = 0; i < 4; i++) EXPECT_EQ(rs.addTriangle(nullptr, i + 1, bad[i]), 1);
  rs.build(1, 0, nullptr, nullptr);
  for (float x : {0.0f, 0.2f, 0.5f, 1.0f}) {
    RayHit r = downRay(x, 0.0f);
    EXPECT_EQ(rs.traceRay(r), 0) << x;
  }
}

TEST(RayServerTrace, BoundsAndBundles) {
  CoreRayServer rs;
  float box[6];
  rs.build(1, 0, nullptr, nullptr);
  rs.getBounds(box);
  EXPECT_EQ(box[0], 1e20f);
  EXPECT_EQ(box[3], -1e20f);
  rs.freeTree();
  rs.addTriangle(nullptr, 1, unitTriangle);
  SpherePrimitive sphere(Vec3d{5, 5, 5}, 1);
  rs.addPrimitive(&sphere, nullptr, 2);
  rs.build(1, 0, nullptr, nullptr);
  EXPECT_EQ(rs.getBounds(box), box);
  EXPECT_EQ(box[0], 0.0f);
  EXPECT_NEAR(box[5], 6.0f, 1e-3);

  // A bundle traced as a whole gives what each of its rays gives alone.
  const int n = 16;
  std::vector<RayHit> singles;
  Vector org[n], dir[n];
  double mn[n], mx[n], hd[n];
  float tm[n], w0[n], w1[n], w2[n];
  LUtils::GenericPrimitive *hp[n];
  int hid[n], sid[n], fi[n];
  uint64_t ft[n], st[n];
  for (int i = 0; i < n; i++) {
    RayHit r = downRay(0.07f * float(i), 0.1f);
    if (i % 4 == 0) r.init(Vector(5, 5, 10), Vector(0, 0.01f * float(i), -1), 0, 100);
    org[i] = r.origin, dir[i] = r.direction, mn[i] = r.minDist, mx[i] = r.maxDist, hd[i] = r.hitDist;
    tm[i] = r.time, hp[i] = nullptr, hid[i] = -1, sid[i] = -1, fi[i] = -1, ft[i] = st[i] = ~0ull;
    rs.traceRay(r);
    singles.push_back(r);
  }
  LUtils::RayBundle b{n, 0, 0, org, dir, mn, mx, tm, hd, hp, w0, w1, w2, hid, sid, fi, ft, st};
  rs.traceBundle(b);
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(hid[i], singles[i].hitID) << i;
    EXPECT_EQ(hd[i], singles[i].hitDist) << i;
    EXPECT_EQ(hp[i], singles[i].hitPrim) << i;
    EXPECT_EQ(ft[i], singles[i].faceTag) << i;
  }
}

TEST(RayServerTrace, AxisParallelRaysThroughBoxFaces) {
  // Directions with zero components use clamped reciprocals: rays running
  // exactly in a box face or along a triangle edge plane must not produce NaN
  // misses of the geometry behind.
  CoreRayServer rs;
  const float wall[9] = {0, -1, -1, 0, 1, -1, 0, 0, 1}; // in the plane x = 0
  const float floorTri[9] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
  rs.addTriangle(nullptr, 1, wall);
  rs.addTriangle(nullptr, 2, floorTri);
  rs.build(1, 0, nullptr, nullptr);
  RayHit r;
  r.init(Vector(-5, 0, 0.25f), Vector(1, 0, 0), 0, 100);
  EXPECT_EQ(rs.traceRay(r), 1);
  EXPECT_EQ(r.hitID, 1);
  EXPECT_DOUBLE_EQ(r.hitDist, 5.0);
  r.init(Vector(0.25f, 0, 5), Vector(0, 0, -1), 0, 100);
  EXPECT_EQ(rs.traceRay(r), 1);
  EXPECT_EQ(r.hitID, 2);
  EXPECT_DOUBLE_EQ(r.hitDist, 5.0);
}

TEST(RayServerTrace, SharedEdgeIsWatertight) {
  // Two triangles sharing an edge: rays aimed exactly at points of the edge
  // hit one of the two, never fall through.
  CoreRayServer rs;
  const float a[9] = {0, 0, 0, 1, 0, 0, 0.3f, 1, 0};
  const float b[9] = {1, 0, 0, 1.3f, 1, 0, 0.3f, 1, 0};
  rs.addTriangle(nullptr, 1, a);
  rs.addTriangle(nullptr, 2, b);
  rs.build(1, 0, nullptr, nullptr);
  std::mt19937 g(5);
  int misses = 0;
  for (int i = 0; i < 2000; i++) {
    float s = urand(g, 0.01f, 0.99f);
    Vector onEdge(1.0f + (0.3f - 1.0f) * s, s, 0.0f);
    Vector o(urand(g, -3, 3), urand(g, -3, 3), urand(g, 1, 5));
    RayHit r;
    r.init(o, onEdge - o, 0, 10);
    if (!rs.traceRay(r)) misses++;
  }
  EXPECT_EQ(misses, 0);
}

// The instruction sets the walk has a path for and this processor runs.
std::vector<LUtils::SimdPath> runnablePaths() {
  std::vector<LUtils::SimdPath> paths{LUtils::SimdPath::sse};
  if (LUtils::bestSimdPath() == LUtils::SimdPath::avx2) paths.push_back(LUtils::SimdPath::avx2);
  return paths;
}

// Each ray's face traced alone and, with its siblings, as a bundle (packets
// of a static store on the AVX2 path).
void expectFaces(CoreRayServer &rs, const std::vector<RayHit> &rays, const std::vector<int> &want, const char *what) {
  LUtils::RayBundleArrays<8> b;
  ASSERT_LE(rays.size(), size_t(8));
  for (size_t i = 0; i < rays.size(); i++) {
    RayHit r = rays[i];
    rs.traceRay(r);
    EXPECT_EQ(r.hitID, want[i]) << what << " ray " << i;
    b.set(int(i), rays[i]);
  }
  LUtils::RayBundle bundle = b.bundle(int(rays.size()), 0);
  rs.traceBundle(bundle);
  for (size_t i = 0; i < rays.size(); i++) EXPECT_EQ(b.hitID[i], want[i]) << what << " bundle ray " << i;
}

TEST(RayServerTrace, TiesGoToTheFrontFaceThenTheLowerId) {
  // Faces in one plane, hit at one distance: `up` shows its front to +z.
  const float up[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float down[9] = {0, 0, 0, 0, 1, 0, 1, 0, 0};
  struct Case {
    const float *a;
    int aId;
    const float *b;
    int bId;
    int fromAbove, fromBelow;
  } cases[] = {{up, 3, down, 5, 3, 5}, {up, 5, down, 3, 5, 3}, {down, 3, up, 5, 5, 3},
               {down, 5, up, 3, 3, 5}, {up, 5, up, 3, 3, 3},   {down, 3, down, 5, 3, 3}};
  // Four rays down and four up, through the faces and along an edge they share.
  std::vector<RayHit> rays;
  for (int i = 0; i < 8; i++) {
    const float x = i % 4 == 3 ? 0.0f : 0.1f + 0.2f * float(i % 4), z = i < 4 ? 5.0f : -5.0f;
    RayHit r;
    r.init(Vector(x, 0.2f, z), Vector(0, 0, i < 4 ? -1.0f : 1.0f), 0.0, 100.0);
    rays.push_back(r);
  }
  for (const Case &c : cases)
    for (bool moving : {false, true}) {
      CoreRayServer rs;
      for (const auto &f : {std::make_pair(c.a, c.aId), std::make_pair(c.b, c.bId)}) {
        if (moving) rs.addMovingTriangle(nullptr, f.second, f.first, f.first, 0.0f, 1.0f);
        else rs.addTriangle(nullptr, f.second, f.first);
      }
      rs.build(1, 0, nullptr, nullptr);
      std::vector<int> want;
      for (int i = 0; i < 8; i++) want.push_back(i < 4 ? c.fromAbove : c.fromBelow);
      for (LUtils::SimdPath path : runnablePaths()) {
        rs.setSimdPath(path);
        const std::string what = std::to_string(c.aId) + (c.a == up ? " up, " : " down, ") + std::to_string(c.bId) +
                                 (c.b == up ? " up" : " down") + (moving ? ", moving" : "") +
                                 (path == LUtils::SimdPath::avx2 ? ", avx2" : ", sse");
        expectFaces(rs, rays, want, what.c_str());
      }
    }
}

TEST(RayServerTrace, AnUnboundedPrimitiveAddedAfterTheBuildIsHit) {
  // A light's dome joins the scene after the triangles' tree is built.
  CoreRayServer rs;
  rs.addTriangle(nullptr, 1, unitTriangle);
  rs.build(1, 0, nullptr, nullptr);
  PlanePrimitive plane(Vec3d{0, 0, -2}, Vec3d{0, 0, 1});
  rs.addInfinitePrimitive(&plane, nullptr, 2);
  std::vector<RayHit> rays;
  std::vector<int> want;
  for (int i = 0; i < 8; i++) {
    rays.push_back(downRay(i % 2 ? 3.0f : 0.2f, 0.1f * float(i % 4)));
    want.push_back(i % 2 ? 2 : 1);
  }
  for (LUtils::SimdPath path : runnablePaths()) {
    rs.setSimdPath(path);
    expectFaces(rs, rays, want, path == LUtils::SimdPath::avx2 ? "avx2" : "sse");
    RayHit r = downRay(3.0f, 3.0f);
    EXPECT_EQ(rs.traceAnyHit(r), 1);
    EXPECT_EQ(r.hitID, 2);
    EXPECT_DOUBLE_EQ(r.hitDist, 7.0);
  }
}

TEST(RayServerTrace, TreeSettingsChangeTheTreeNotTheHits) {
  struct Case {
    int maxLevels;
    float minLeafSize;
    float faceLevelCoef;
  };
  const Case cases[] = {{1, 0.0f, 2.0f}, {60, 1000.0f, 2.0f}, {60, 0.0f, 0.1f}, {60, 0.0f, 20.0f}, {500, 0.0f, -1.0f}};
  std::mt19937 g(21);
  std::vector<Tri> tris;
  for (int i = 0; i < 300; i++) tris.push_back(randomTriangle(g, 5.0f, 1.0f));
  std::vector<RayHit> rays;
  for (int i = 0; i < 2000; i++) {
    RayHit r;
    Vector o(urand(g, -8, 8), urand(g, -8, 8), 9), t(urand(g, -5, 5), urand(g, -5, 5), urand(g, -5, 5));
    r.init(o, t - o, 0, 1e9);
    rays.push_back(r);
  }
  auto traceWith = [&](const LUtils::LumoParams::Raycaster &p) {
    CoreRayServer rs;
    rs.setRaycasterParams(p);
    for (size_t i = 0; i < tris.size(); i++) rs.addTriangle(nullptr, int(i) + 1, tris[i].c);
    rs.build(1, 0, nullptr, nullptr);
    std::vector<RayHit> out = rays;
    for (auto &r : out) rs.traceRay(r);
    return out;
  };
  std::vector<RayHit> base = traceWith(LUtils::LumoParams::Raycaster());
  for (const Case &c : cases) {
    LUtils::LumoParams::Raycaster p;
    p.maxLevels = c.maxLevels;
    p.minLeafSize = c.minLeafSize;
    p.faceLevelCoef = c.faceLevelCoef;
    std::vector<RayHit> got = traceWith(p);
    int differ = 0;
    for (size_t i = 0; i < rays.size(); i++)
      if (got[i].hitID != base[i].hitID || got[i].hitDist != base[i].hitDist) differ++;
    EXPECT_EQ(differ, 0) << c.maxLevels << " " << c.minLeafSize << " " << c.faceLevelCoef;
  }
}

// Triangles registered in bulk, one by one, or across a second build without
// freeTree in between give the same hits.
TEST(RayServerTrace, BulkRegistrationAndRebuildKeepEveryTriangle) {
  std::mt19937 g(12);
  std::vector<float> corners;
  for (int i = 0; i < 500; i++) {
    Tri t = randomTriangle(g, 5.0f, 1.0f);
    corners.insert(corners.end(), t.c, t.c + 9);
  }
  const int half = 250;
  CoreRayServer single, bulk, twice;
  for (int i = 0; i < 500; i++) single.addTriangle(nullptr, 1 + i, &corners[9 * size_t(i)]);
  EXPECT_EQ(bulk.addTriangles(nullptr, 1, 500, corners.data()), 500);
  EXPECT_EQ(twice.addTriangles(nullptr, 1, half, corners.data()), half);
  single.build(1, 0, nullptr, nullptr);
  bulk.build(1, 0, nullptr, nullptr);
  twice.build(1, 0, nullptr, nullptr);
  EXPECT_EQ(twice.addTriangles(nullptr, 1 + half, 500 - half, &corners[9 * size_t(half)]), 500 - half);
  twice.build(1, 0, nullptr, nullptr);
  int hits = 0;
  for (int i = 0; i < 3000; i++) {
    Vector o(urand(g, -8, 8), urand(g, -8, 8), 9), t(urand(g, -5, 5), urand(g, -5, 5), urand(g, -5, 5));
    RayHit a;
    a.init(o, t - o, 0, 1e9);
    RayHit b = a, c = a;
    hits += single.traceRay(a);
    bulk.traceRay(b);
    twice.traceRay(c);
    ASSERT_EQ(a.hitID, b.hitID) << i;
    ASSERT_EQ(a.hitID, c.hitID) << i;
    ASSERT_EQ(a.hitDist, b.hitDist) << i;
    ASSERT_EQ(a.hitDist, c.hitDist) << i;
  }
  EXPECT_GT(hits, 300);
  EXPECT_EQ(bulk.addTriangles(nullptr, 1, 1, nullptr), 0);
  EXPECT_EQ(bulk.addTriangles(nullptr, 1, -1, corners.data()), 0);
}

// Corners from a list, each triangle counted as it is asked for; asking for
// triangle failAt throws.
class ListedCorners final : public LUtils::TriangleCornerSource {
public:
  ListedCorners(const std::vector<float> &c, size_t first, std::vector<std::atomic<int>> &asked,
                size_t failAt = ~size_t(0))
      : c_(c), first_(first), asked_(asked), failAt_(failAt) {}
  void corners(size_t first, size_t count, float *out) const override {
    for (size_t i = 0; i < count; i++) {
      const size_t k = first_ + first + i;
      if (k == failAt_) throw std::runtime_error("no corners");
      asked_[k]++;
      std::copy(&c_[9 * k], &c_[9 * k + 9], out + 9 * i);
    }
  }

private:
  const std::vector<float> &c_;
  size_t first_;
  std::vector<std::atomic<int>> &asked_;
  size_t failAt_;
};

// The triangle stores of two built servers, byte by byte: the leaf blocks,
// then every lane's owner and triangle as a hit on it reads them.
int storeDifferences(const CoreRayServer &a, const CoreRayServer &b) {
  const LUtils::StaticTriangleSet &x = a.staticTriangles(), &y = b.staticTriangles();
  if (x.size() != y.size() || x.blockCount() != y.blockCount()) return -1;
  int differ = 0;
  for (size_t k = 0; k < x.blockCount(); k++) {
    differ += std::memcmp(&x.blocks()[k], &y.blocks()[k], sizeof(LUtils::TriangleBlock)) != 0;
    for (unsigned lane = 0; lane < 4; lane++) {
      if (x.blocks()[k].id[lane] < 0) continue;
      const LUtils::RayServerTriangle &p = *x.ownerRecord(uint32_t(k), lane), &q = *y.ownerRecord(uint32_t(k), lane);
      float pc[9], qc[9];
      p.baseTriangle(x.faceTagOf(uint32_t(k), lane), pc);
      q.baseTriangle(y.faceTagOf(uint32_t(k), lane), qc);
      differ += p.owner != q.owner || std::memcmp(pc, qc, sizeof pc) != 0;
    }
  }
  return differ;
}

// Runs filled in place, of sizes around the fill's batches and chunks and the
// store's blocks, each after a triangle added alone, make the store that the
// same corners handed over as copies make, on any number of threads; every
// triangle is asked for once, and a source that fails midway leaves nothing.
TEST(RayServerTrace, TrianglesFilledInPlaceMakeTheCopiedStore) {
  const int runs[] = {0, 1, 127, 128, 129, 4095, 4096, 4097, 9000, 16385};
  std::mt19937 g(31);
  std::vector<float> corners;
  size_t total = 0;
  for (int n : runs) total += 1 + size_t(n);
  for (size_t i = 0; i < total; i++) {
    Tri t = randomTriangle(g, 20.0f, 0.5f);
    corners.insert(corners.end(), t.c, t.c + 9);
  }
  GeometryGenerator *owner = reinterpret_cast<GeometryGenerator *>(uintptr_t(64));
  CoreRayServer copied;
  size_t at = 0;
  for (int n : runs) {
    copied.addTriangle(owner, int(at) + 1, &corners[9 * at]);
    copied.addTriangles(owner, int(at) + 2, n, &corners[9 * (at + 1)]);
    at += 1 + size_t(n);
  }
  copied.build(1, 0, nullptr, nullptr);
  ASSERT_EQ(copied.staticTriangles().size(), total);

  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  for (int threads : {1, 2, 4, 8}) {
    std::vector<std::atomic<int>> asked(total), spoiled(total);
    CoreRayServer filled;
    at = 0;
    for (int n : runs) {
      filled.addTriangle(owner, int(at) + 1, &corners[9 * at]);
      if (n > 1) {
        const size_t before = filled.staticTriangles().size();
        EXPECT_THROW(filled.addTrianglesFrom(owner, int(at) + 2, n, ListedCorners(corners, at + 1, spoiled, at + n), tm,
                                             threads),
                     std::runtime_error);
        EXPECT_EQ(filled.staticTriangles().size(), before) << n;
      }
      EXPECT_EQ(filled.addTrianglesFrom(owner, int(at) + 2, n, ListedCorners(corners, at + 1, asked), tm, threads), n);
      at += 1 + size_t(n);
    }
    filled.build(1, 0, nullptr, nullptr);
    EXPECT_EQ(storeDifferences(filled, copied), 0) << threads;
    int wrong = 0;
    at = 0;
    for (int n : runs) {
      wrong += asked[at] != 0; // the one added alone
      for (size_t k = at + 1; k <= at + size_t(n); k++) wrong += asked[k] != 1;
      at += 1 + size_t(n);
    }
    EXPECT_EQ(wrong, 0) << threads;
  }
  LUtils::deleteThreadManager(tm);
  CoreRayServer rs;
  std::vector<std::atomic<int>> asked(total);
  EXPECT_EQ(rs.addTrianglesFrom(owner, 1, -1, ListedCorners(corners, 0, asked), nullptr, 1), 0);
  EXPECT_EQ(rs.staticTriangles().size(), 0u);
}

// Faces with non-finite corners scattered over a large store, at the edges
// of the chunks its references are made in and in a run: every other face is
// hit through its centre, with its id, and keeps its record, the same store
// is built on one thread and on eight, and a second build after more
// registrations keeps them all.
TEST(RayServerTrace, FacesLeftOutOfTheTreeLeaveTheOthersWhole) {
  const int columns = 200, total = 40000;
  const float nan = NAN, inf = INFINITY;
  std::vector<bool> bad(total, false);
  for (int k : {0, 1, 16383, 16384, 16385, 20000, 32767, 32768, total - 1}) bad[size_t(k)] = true;
  for (int k = 30000; k < 30050; k++) bad[size_t(k)] = true;
  std::vector<float> corners;
  for (int i = 0; i < total; i++) {
    const float x = float(i % columns), y = float(i / columns);
    float c[9] = {x, y, 0, x + 0.9f, y, 0, x, y + 0.9f, 0};
    if (bad[size_t(i)]) c[3 * (i % 3) + i % 2] = i % 2 ? nan : inf;
    corners.insert(corners.end(), c, c + 9);
  }
  // Each face through its centre: its id, or nothing where it is bad.
  auto wrongHits = [&](CoreRayServer &rs) {
    int wrong = 0;
    for (int i = 0; i < total; i++) {
      RayHit r = downRay(float(i % columns) + 0.3f, float(i / columns) + 0.3f);
      const int hit = rs.traceRay(r);
      wrong += bad[size_t(i)] ? hit != 0 : hit != 1 || r.hitID != 1 + i;
    }
    return wrong;
  };
  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  CoreRayServer one, eight, twice;
  one.addTriangles(nullptr, 1, total, corners.data());
  eight.addTriangles(nullptr, 1, total, corners.data());
  const int half = 17000;
  twice.addTriangles(nullptr, 1, half, corners.data());
  one.build(1, 0, nullptr, tm);
  eight.build(8, 0, nullptr, tm);
  twice.build(8, 0, nullptr, tm);
  twice.addTriangles(nullptr, 1 + half, total - half, &corners[9 * size_t(half)]);
  twice.build(8, 0, nullptr, tm);
  EXPECT_EQ(storeDifferences(one, eight), 0);
  // Every record holds its face in the stored form: the first corner and the
  // edges from it.
  const LUtils::StaticTriangleSet &store = eight.staticTriangles();
  int badRecords = 0;
  for (size_t k = 0; k < store.blockCount(); k++)
    for (unsigned lane = 0; lane < 4; lane++) {
      if (store.blocks()[k].id[lane] < 0) continue;
      const LUtils::RayServerTriangle &t = *store.ownerRecord(uint32_t(k), lane);
      const float *c = &corners[9 * size_t(store.blocks()[k].id[lane] - 1)];
      float base[9];
      t.baseTriangle(store.faceTagOf(uint32_t(k), lane), base);
      bool same = t.owner == nullptr;
      for (int j = 0; j < 3; j++)
        same = same && base[j] == c[j] && base[3 + j] == c[3 + j] - c[j] && base[6 + j] == c[6 + j] - c[j];
      badRecords += !same;
    }
  EXPECT_EQ(badRecords, 0);
  for (CoreRayServer *rs : {&one, &eight, &twice}) {
    EXPECT_EQ(rs->staticTriangles().size(), size_t(total));
    EXPECT_EQ(wrongHits(*rs), 0);
  }
  float box[6];
  eight.getBounds(box);
  EXPECT_EQ(box[0], 0.0f);
  EXPECT_EQ(box[3], float(columns - 1) + 0.9f);
  EXPECT_EQ(box[4], float(total / columns - 1) + 0.9f);
  LUtils::deleteThreadManager(tm);
}

// Every ray counts once in raysTraced, from any number of threads at once,
// whatever thread index the rays carry: render threads give their own, a
// plug-in's or an API user's threads may leave 0 or repeat one; threads that
// outnumber the counter slots, or come and go in turn, count all the same.
TEST(RayServerTrace, RaysTracedSumsEveryThread) {
  struct Case {
    const char *what;
    int threads, perThread, rounds; // rounds: the threads started and joined in turn
    int (*index)(int thread);
  };
  const Case cases[] = {
      {"own indices", 8, 20000, 1, [](int t) { return t; }},
      {"every ray at index 0", 8, 20000, 1, [](int) { return 0; }},
      {"indices 128 apart", 8, 20000, 1, [](int t) { return 128 * t; }},
      {"more threads than slots", 160, 500, 1, [](int) { return 0; }},
      {"threads that come and go", 4, 50, 80, [](int t) { return t; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CoreRayServer rs;
    rs.addTriangle(nullptr, 1, unitTriangle);
    rs.build(1, 0, nullptr, nullptr);
    for (int round = 0; round < c.rounds; round++) {
      std::vector<std::thread> pool;
      for (int t = 0; t < c.threads; t++)
        pool.emplace_back([&, t] {
          for (int i = 0; i < c.perThread; i++) {
            RayHit r = downRay(0.2f, 0.2f);
            r.threadIndex = c.index(t);
            if (i % 2) rs.traceAnyHit(r);
            else rs.traceRay(r);
          }
        });
      for (auto &th : pool) th.join();
    }
    EXPECT_EQ(rs.raysTraced(), uint64_t(c.threads) * uint64_t(c.perThread) * uint64_t(c.rounds));
  }
}

// Long enough that the first splits write their sides past the caches: a
// grid of cells of two triangles each, the rays straight down onto random
// points inside the cells, each of which must come back with its own face.
TEST(RayServerTrace, ALargeGridFindsEachRaysOwnFace) {
  const int side = 400; // 320,000 triangles
  std::vector<float> corners;
  corners.reserve(size_t(side) * side * 18);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      const float x0 = float(x), x1 = float(x + 1), y0 = float(y), y1 = float(y + 1);
      const float lower[9] = {x0, y0, 0, x1, y0, 0, x1, y1, 0}, upper[9] = {x0, y0, 0, x1, y1, 0, x0, y1, 0};
      corners.insert(corners.end(), lower, lower + 9);
      corners.insert(corners.end(), upper, upper + 9);
    }
  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  CoreRayServer rs;
  rs.addTriangles(nullptr, 0, 2 * side * side, corners.data());
  rs.build(8, 0, nullptr, tm);
  std::mt19937 g(5);
  std::uniform_real_distribution<float> at(0.05f, 0.95f);
  for (int i = 0; i < 2000; i++) {
    const int x = int(g() % side), y = int(g() % side);
    const float u = at(g), v = at(g);
    if (std::fabs(u - v) < 0.02f) continue; // near the cell's diagonal
    RayHit r = downRay(float(x) + u, float(y) + v);
    ASSERT_TRUE(rs.traceRay(r)) << "ray " << i;
    EXPECT_EQ(r.hitID, 2 * (y * side + x) + (v > u ? 1 : 0)) << "ray " << i;
    EXPECT_DOUBLE_EQ(r.hitDist, 5.0) << "ray " << i;
  }
  rs.freeTree();
  LUtils::deleteThreadManager(tm);
}

} // namespace
} // namespace raytrace_test
