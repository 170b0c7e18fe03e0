// The ray server against an independent double-precision brute force over
// random scenes, and tree builds with 1 and 8 threads giving identical hits.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "tests/core/raytrace/scene_fixtures.h"
#include "tests/support/sanitizer.h"
#include "utils/threads/thread_manager.h"

// Rays per scene and the large scene's size: fewer under the sanitizers.
#define LUMO_RAYTRACE_RAYS (LumoTest::underAddressSanitizer() ? 5000 : 100000)
#define LUMO_RAYTRACE_LARGE (LumoTest::underAddressSanitizer() ? 20000 : 100000)

namespace raytrace_test {
namespace {

using LUtils::CoreRayServer;

struct SceneCase {
  const char *name;
  int triangles; // random static triangles
  int special;   // 1: add degenerate, axis-parallel and coincident faces
  int moving;    // random moving triangles
  int spheres;
  int plane;     // 1: an infinite plane
  int expanding; // 1: an expanding primitive two levels deep
  int leafPrims; // triangles registered as primitives that allow spatial splits
  int rays;      // rays traced (the budget scales it down under sanitizers)
};

// Everything a scene owns besides the ray server's copies.
struct Scene {
  Reference ref;
  std::vector<std::unique_ptr<SpherePrimitive>> spheres;
  std::unique_ptr<PlanePrimitive> plane;
  std::unique_ptr<ExpandingPrimitive> expanding;
  std::vector<LeafTriangle> leafPrims;
};

void addSpecialFaces(std::mt19937 &g, std::vector<Tri> &out) {
  for (int i = 0; i < 50; i++) {
    Tri t = randomTriangle(g, 8.0f, 1.0f);
    // Degenerate: a repeated corner, then three collinear corners.
    Tri d = t;
    for (int k = 0; k < 3; k++) d.c[6 + k] = d.c[3 + k];
    out.push_back(d);
    for (int k = 0; k < 3; k++) d.c[6 + k] = 2 * d.c[3 + k] - d.c[k];
    out.push_back(d);
    // Axis-parallel: all corners on one coordinate plane.
    Tri a = t;
    int axis = i % 3;
    for (int k = 0; k < 3; k++) a.c[3 * k + axis] = t.c[axis];
    out.push_back(a);
    // Coincident: the same face again, once with the corners rotated.
    out.push_back(a);
    Tri r;
    for (int k = 0; k < 9; k++) r.c[k] = a.c[(k + 3) % 9];
    out.push_back(r);
  }
}

void buildScene(const SceneCase &sc, uint32_t seed, CoreRayServer &rs, Scene &s) {
  std::mt19937 g(seed);
  std::vector<Tri> tris;
  float size = sc.triangles > 10000 ? 0.3f : 1.5f;
  for (int i = 0; i < sc.triangles; i++) tris.push_back(randomTriangle(g, 10.0f, size));
  if (sc.special) addSpecialFaces(g, tris);
  int first = rs.reserveTags(int(tris.size()));
  for (size_t i = 0; i < tris.size(); i++) {
    rs.addTriangle(nullptr, first + int(i), tris[i].c);
    s.ref.triangles.push_back({tris[i], first + int(i)});
  }
  for (int i = 0; i < sc.moving; i++) {
    Tri a = randomTriangle(g, 10.0f, 1.5f);
    Reference::Moving m;
    Vector shift(urand(g, -2, 2), urand(g, -2, 2), urand(g, -2, 2));
    for (int k = 0; k < 9; k++) {
      m.s[k] = a.c[k];
      m.e[k] = a.c[k] + shift[k % 3];
    }
    m.t0 = (i % 3 == 0) ? 0.0f : urand(g, 0.0f, 0.5f);
    m.t1 = (i % 3 == 0) ? 1.0f : urand(g, 0.5f, 1.0f);
    m.id = rs.nextTag();
    rs.addMovingTriangle(nullptr, m.id, m.s, m.e, m.t0, m.t1);
    s.ref.moving.push_back(m);
  }
  for (int i = 0; i < sc.spheres; i++) {
    s.spheres.push_back(std::make_unique<SpherePrimitive>(Vec3d{urand(g, -8, 8), urand(g, -8, 8), urand(g, -8, 8)},
                                                          urand(g, 0.5f, 2.0f)));
    int id = rs.nextTag();
    rs.addPrimitive(s.spheres.back().get(), nullptr, id);
    s.ref.spheres.push_back({s.spheres.back().get(), id});
  }
  if (sc.plane) {
    s.plane = std::make_unique<PlanePrimitive>(Vec3d{0, -9, 0}, Vec3d{0.1, 1, 0.05});
    int id = rs.nextTag();
    rs.addInfinitePrimitive(s.plane.get(), nullptr, id);
    s.ref.planes.push_back({s.plane.get(), id});
  }
  s.leafPrims.resize(size_t(sc.leafPrims));
  for (auto &l : s.leafPrims) {
    // Long thin diagonal triangles: their boxes overlap where they do not,
    // which is what spatial splits are for.
    float c = urand(g, -8, 8), z = urand(g, -8, 8);
    Tri t{{-8, -8 + c, z, 8, 8 + c, z + 0.5f, 8, 8.3f + c, z - 0.5f}};
    std::copy(t.c, t.c + 9, l.c);
    int id = rs.nextTag();
    rs.addPrimitive(&l, nullptr, id);
    s.ref.triangles.push_back({t, id});
  }
  if (sc.expanding) {
    s.expanding = std::make_unique<ExpandingPrimitive>();
    s.expanding->subs.resize(4);
    for (auto &sub : s.expanding->subs) {
      sub.leaves.resize(60);
      for (auto &l : sub.leaves) {
        Tri t = randomTriangle(g, 9.0f, 1.5f);
        std::copy(t.c, t.c + 9, l.c);
      }
    }
    rs.addPrimitive(s.expanding.get(), nullptr, rs.nextTag());
  }
}

// The expanding primitive's leaves, with the ids its expansion gave them.
void addExpandedLeaves(const Scene &s, Reference &ref) {
  if (!s.expanding) return;
  for (auto &sub : s.expanding->subs)
    for (auto &l : sub.leaves) {
      Tri t;
      std::copy(l.c, l.c + 9, t.c);
      ref.triangles.push_back({t, l.id});
    }
}

RayHit randomRay(std::mt19937 &g, int i, bool moving) {
  RayHit r;
  Vector o(urand(g, -14, 14), urand(g, -14, 14), urand(g, -14, 14));
  Vector target(urand(g, -9, 9), urand(g, -9, 9), urand(g, -9, 9));
  Vector d = target - o;
  // Some rays run parallel to an axis, so reciprocal directions hit the clamp.
  if (i % 17 == 0) d.set(0.0f, 0.0f, i % 2 ? 1.0f : -1.0f);
  if (i % 17 == 0) o.set(target.x, target.y, -20.0f * d.z);
  float time = moving ? urand(g, 0.0f, 1.0f) : 0.0f;
  r.init(o, d, 0.0, 1e30, time, 0);
  return r;
}

int rayCount(const SceneCase &sc) { return int(int64_t(sc.rays) * LUMO_RAYTRACE_RAYS / 100000); }

std::vector<RayHit> traceAll(CoreRayServer &rs, const SceneCase &sc, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<RayHit> out;
  out.reserve(size_t(rayCount(sc)));
  for (int i = 0; i < rayCount(sc); i++) {
    RayHit r = randomRay(g, i, sc.moving > 0);
    rs.traceRay(r);
    out.push_back(r);
  }
  return out;
}

// A scene registered with a server and built on one thread.
struct BuiltScene {
  Scene s;
  CoreRayServer rs;
  explicit BuiltScene(const SceneCase &sc) {
    buildScene(sc, 1234, rs, s);
    rs.build(1, 0, nullptr, nullptr);
  }
  ~BuiltScene() { rs.collapseAll(); }
};

class BruteForce : public ::testing::TestWithParam<SceneCase> {
public:
  // The case's scene built on one thread, made once for the tests that
  // trace it as it is (the brute force, the SIMD paths, any-hit and
  // bundles), which each built the same tree; freed at the suite's end.
  static BuiltScene &built(const SceneCase &sc) {
    std::unique_ptr<BuiltScene> &slot = scenes()[sc.name];
    if (!slot) slot = std::make_unique<BuiltScene>(sc);
    return *slot;
  }
  static void TearDownTestSuite() { scenes().clear(); }

private:
  static std::map<std::string, std::unique_ptr<BuiltScene>> &scenes() {
    static std::map<std::string, std::unique_ptr<BuiltScene>> made;
    return made;
  }
};

TEST_P(BruteForce, MatchesReference) {
  const SceneCase &sc = GetParam();
  BuiltScene &b = built(sc);
  CoreRayServer &rs = b.rs;
  std::vector<RayHit> hits = traceAll(rs, sc, 99);
  // The leaves as this trace expanded them (an earlier test may have).
  Reference reference = b.s.ref;
  addExpandedLeaves(b.s, reference);

  std::mt19937 g(99);
  int compared = 0, hitsSeen = 0;
  for (size_t i = 0; i < hits.size(); i++) {
    RayHit r = randomRay(g, int(i), sc.moving > 0);
    Reference::Hit ref = reference.trace(r);
    const RayHit &h = hits[i];
    // Away from edges and from near-ties between different faces.
    if (ref.hit && (ref.minWeight < 1e-5 || ref.second < ref.t * (1 + 1e-6))) continue;
    compared++;
    ASSERT_EQ(ref.hit, h.hitPrim != nullptr) << sc.name << " ray " << i;
    if (!ref.hit) continue;
    hitsSeen++;
    ASSERT_EQ(ref.id, h.hitID) << sc.name << " ray " << i;
    ASSERT_NEAR(ref.t, h.hitDist, 1e-6 * ref.t) << sc.name << " ray " << i;
    if (ref.hasWeights) {
      EXPECT_NEAR(ref.w[0], h.w0, 1e-5) << sc.name << " ray " << i;
      EXPECT_NEAR(ref.w[1], h.w1, 1e-5) << sc.name << " ray " << i;
      EXPECT_NEAR(ref.w[2], h.w2, 1e-5) << sc.name << " ray " << i;
    }
  }
  if (sc.leafPrims) {
    EXPECT_GT(rs.staticPrimitives().references(), rs.staticPrimitives().size()) << "no spatial split was made";
  }
  // The comparison must not be vacuous.
  EXPECT_GT(compared, int(hits.size() * 9 / 10)) << sc.name;
  EXPECT_GT(hitsSeen, compared / 20) << sc.name;
  rs.collapseAll();
  EXPECT_EQ(rs.raycaster().bytesInUse(), 0u);
}

TEST_P(BruteForce, OneAndEightBuildThreadsAgree) {
  const SceneCase &sc = GetParam();
  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  Scene s1, s8;
  CoreRayServer one, eight;
  buildScene(sc, 1234, one, s1);
  buildScene(sc, 1234, eight, s8);
  one.build(1, 0, nullptr, tm);
  eight.build(8, 0, nullptr, tm);
  std::vector<RayHit> a = traceAll(one, sc, 7), b = traceAll(eight, sc, 7);
  for (size_t i = 0; i < a.size(); i++) {
    ASSERT_EQ(a[i].hitID, b[i].hitID) << sc.name << " ray " << i;
    ASSERT_EQ(a[i].hitDist, b[i].hitDist) << sc.name << " ray " << i;
    ASSERT_EQ(a[i].w1, b[i].w1) << sc.name << " ray " << i;
  }
  one.collapseAll();
  eight.collapseAll();
  LUtils::deleteThreadManager(tm);
}

TEST_P(BruteForce, SimdPathsGiveTheSameHits) {
  if (LUtils::bestSimdPath() != LUtils::SimdPath::avx2) GTEST_SKIP() << "no AVX2 on this processor";
  const SceneCase &sc = GetParam();
  BuiltScene &b = built(sc);
  const LUtils::SimdPath path = b.rs.simdPath();
  b.rs.setSimdPath(LUtils::SimdPath::sse);
  std::vector<RayHit> sse = traceAll(b.rs, sc, 5);
  b.rs.setSimdPath(LUtils::SimdPath::avx2);
  std::vector<RayHit> avx = traceAll(b.rs, sc, 5);
  b.rs.setSimdPath(path);
  for (size_t i = 0; i < sse.size(); i++) {
    ASSERT_EQ(sse[i].hitPrim, avx[i].hitPrim) << sc.name << " ray " << i;
    ASSERT_EQ(sse[i].hitID, avx[i].hitID) << sc.name << " ray " << i;
    ASSERT_EQ(sse[i].faceTag, avx[i].faceTag) << sc.name << " ray " << i;
    ASSERT_EQ(sse[i].hitDist, avx[i].hitDist) << sc.name << " ray " << i;
    ASSERT_EQ(sse[i].w0, avx[i].w0) << sc.name << " ray " << i;
    ASSERT_EQ(sse[i].w1, avx[i].w1) << sc.name << " ray " << i;
    ASSERT_EQ(sse[i].w2, avx[i].w2) << sc.name << " ray " << i;
  }
}

// An any-hit query hits exactly when the nearest-hit one does, and what it
// reports is a hit of the scene inside the range, no nearer than the nearest.
TEST_P(BruteForce, AnyHitAgreesWithNearest) {
  const SceneCase &sc = GetParam();
  BuiltScene &b = built(sc);
  std::mt19937 g(31);
  int hits = 0;
  for (int i = 0; i < rayCount(sc); i++) {
    RayHit nearest = randomRay(g, i, sc.moving > 0), any = nearest;
    int n = b.rs.traceRay(nearest), a = b.rs.traceAnyHit(any);
    ASSERT_EQ(n, a) << sc.name << " ray " << i;
    if (!a) continue;
    hits++;
    ASSERT_NE(any.hitPrim, nullptr) << sc.name << " ray " << i;
    ASSERT_GE(any.hitDist, nearest.hitDist) << sc.name << " ray " << i;
    ASSERT_GT(any.hitDist, any.minDist) << sc.name << " ray " << i;
    ASSERT_LT(any.hitDist, any.maxDist) << sc.name << " ray " << i;
  }
  EXPECT_GT(hits, 0) << sc.name;
}

// A bundle's rays as traced one at a time: the same face, distance and
// weights for each (a tie between faces at one distance goes to the lower
// id either way). Random rays mix the octants of a bundle; a camera's grid
// of rays keeps one.
constexpr int bundleSize = 16, largestBundle = 32;

void expectBundlesLikeSingles(CoreRayServer &rs, const std::vector<RayHit> &rays, const char *name,
                              int size = bundleSize) {
  ASSERT_LE(size, largestBundle);
  for (size_t at = 0; at + size_t(size) <= rays.size(); at += size_t(size)) {
    LUtils::RayBundleArrays<largestBundle> b;
    for (int i = 0; i < size; i++) b.set(i, rays[at + size_t(i)]);
    LUtils::RayBundle bundle = b.bundle(size, 0);
    rs.traceBundle(bundle);
    for (int i = 0; i < size; i++) {
      RayHit one = rays[at + size_t(i)];
      rs.traceRay(one);
      ASSERT_EQ(one.hitPrim, b.hitPrim[i]) << name << " ray " << at + size_t(i);
      ASSERT_EQ(one.hitID, b.hitID[i]) << name << " ray " << at + size_t(i);
      ASSERT_EQ(one.faceTag, b.faceTag[i]) << name << " ray " << at + size_t(i);
      ASSERT_EQ(one.hitDist, b.hitDist[i]) << name << " ray " << at + size_t(i);
      ASSERT_EQ(one.w0, b.w0[i]) << name << " ray " << at + size_t(i);
      ASSERT_EQ(one.w1, b.w1[i]) << name << " ray " << at + size_t(i);
      ASSERT_EQ(one.w2, b.w2[i]) << name << " ray " << at + size_t(i);
    }
  }
}

TEST_P(BruteForce, BundlesGiveTheSameHits) {
  const SceneCase &sc = GetParam();
  // Only static triangles go as packets; other scenes trace a bundle's rays
  // one by one.
  if (sc.moving || sc.spheres || sc.plane || sc.expanding || sc.leafPrims) GTEST_SKIP() << "traced one by one";
  BuiltScene &b = built(sc);
  std::mt19937 g(17);
  std::vector<RayHit> rays;
  for (int i = 0; i < rayCount(sc) / 4; i++) rays.push_back(randomRay(g, i, sc.moving > 0));
  expectBundlesLikeSingles(b.rs, rays, sc.name);
}

// A UV sphere of radius 1 about the origin, whose faces meet at its poles
// and along its meridians.
void addUvSphere(CoreRayServer &rs) {
  const int rings = 24, segments = 48;
  auto at = [&](int i, int j, float *c) {
    const double th = M_PI * i / rings, ph = 2 * M_PI * (j % segments) / segments;
    c[0] = float(std::sin(th) * std::cos(ph)), c[1] = float(std::sin(th) * std::sin(ph)), c[2] = float(std::cos(th));
  };
  int id = 1;
  for (int i = 0; i < rings; i++)
    for (int j = 0; j < segments; j++) {
      float t[9];
      at(i, j, t), at(i, j + 1, t + 3), at(i + 1, j + 1, t + 6);
      if (i > 0) rs.addTriangle(nullptr, id, t);
      id++;
      at(i, j, t), at(i + 1, j + 1, t + 3), at(i + 1, j, t + 6);
      if (i < rings - 1) rs.addTriangle(nullptr, id, t);
      id++;
    }
  rs.build(1, 0, nullptr, nullptr);
}

// A UV sphere seen through a grid of camera rays, many of which pass
// through its corners and edges, where faces tie; rows of 16 pixels make
// the bundles.
TEST(Bundles, CameraGridThroughAMeshsCorners) {
  CoreRayServer rs;
  addUvSphere(rs);
  std::vector<RayHit> rays;
  const int side = 64;
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      RayHit r;
      // Through the pole and along the meridians of the grid's middle.
      r.init(Vector(0, 0, 4), Vector((x - side / 2) * 0.0125f, (y - side / 2) * 0.0125f, -1), 0.0, 1e30);
      rays.push_back(r);
    }
  expectBundlesLikeSingles(rs, rays, "camera grid");
  int hits = 0;
  for (RayHit r : rays) hits += rs.traceRay(r);
  EXPECT_GT(hits, side * side / 4);
}

// Packets whose rays' bounds are loose or cannot be made: cameras far out
// (each ray's terms large, the packet's bounds wide), ranges that differ
// from ray to ray, rays in bundles of any size (packets part filled), and a
// ray so far out that its terms overflow among coherent ones.
TEST(Bundles, FarCamerasRangesAndPacketSizes) {
  CoreRayServer rs;
  addUvSphere(rs);
  struct Case {
    const char *name;
    float distance; // of the camera from the sphere, along (1, 2, 3)
    double minDist, nearStep, farDist; // ray i's range: minDist + nearStep (i % 5) to farDist
    int size;                          // rays a bundle
    bool overflowing;                  // each bundle's last ray starts at 1e37, its 1 / d large
  } cases[] = {
      {"near camera, bundles of 5", 4.0f, 0.0, 0.0, 1e30, 5, false},
      {"far camera", 3e4f, 0.0, 0.0, 1e30, 16, false},
      {"very far camera, bundles of 21", 3e6f, 0.0, 0.0, 1e30, 21, false},
      {"ranges from ray to ray", 4.0f, 3.2, 0.3, 4.7, 16, false},
      {"ranges, bundles of 13", 4.0f, 3.0, 0.5, 5.5, 13, false},
      {"an overflowing ray", 4.0f, 0.0, 0.0, 1e30, 16, true},
  };
  for (const Case &c : cases) {
    const Vector axis = LUtils::normalize(Vector(1, 2, 3)), camera = axis * c.distance;
    const Vector right = LUtils::normalize(LUtils::crossf(Vector(0, 0, 1), axis)), down = LUtils::crossf(axis, right);
    std::vector<RayHit> rays;
    const int side = 40;
    for (int y = 0; y < side; y++)
      for (int x = 0; x < side; x++) {
        const int i = int(rays.size());
        // The grid spans the sphere and more, whatever the distance.
        const Vector target = right * (0.06f * float(x - side / 2)) + down * (0.06f * float(y - side / 2));
        RayHit r;
        r.init(camera, LUtils::normalize(target - camera), c.minDist + c.nearStep * (i % 5), c.farDist);
        if (c.overflowing && i % c.size == c.size - 1)
          r.init(Vector(1e37f, 1e37f, 1e37f), r.direction * 1e-3f, 0.0, 1e30);
        rays.push_back(r);
      }
    expectBundlesLikeSingles(rs, rays, c.name, c.size);
    int hits = 0;
    for (RayHit r : rays) hits += rs.traceRay(r);
    // Hits and misses both.
    EXPECT_GT(hits, side * side / 16) << c.name;
    EXPECT_LT(hits, side * side) << c.name;
  }
}

const SceneCase sceneCases[] = {
    {"soup", 600, 1, 0, 0, 0, 0, 0, 100000},      {"large", LUMO_RAYTRACE_LARGE, 1, 0, 0, 0, 0, 0, 1000},
    {"moving", 0, 0, 700, 0, 0, 0, 0, 100000},    {"mixed", 400, 0, 200, 6, 1, 0, 300, 100000},
    {"expanding", 200, 0, 0, 2, 0, 1, 0, 100000},
    // Enough primitives for the parallel partition, whose sides move to the
    // second buffer, with spatial splits below it.
    {"split_large", 0, 0, 0, 0, 0, 0, 40000, 1000},
};

INSTANTIATE_TEST_SUITE_P(Scenes, BruteForce, ::testing::ValuesIn(sceneCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace raytrace_test
