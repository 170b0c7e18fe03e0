// On-demand geometry: expansion when rays arrive, collapse under a memory
// budget with unchanged hits, the byte ledger, the owner chain, and one
// expansion per primitive when many threads arrive at once, and a ray's
// nearest hit kept alive through collapses its later expansions force.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/core/raytrace/scene_fixtures.h"
#include "tests/support/sanitizer.h"

namespace raytrace_test {
namespace {

using LUtils::CoreRayServer;

const float unitTriangleCorners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Top-level expanding primitives, each two levels deep, placed on a grid.
struct OnDemandScene {
  std::vector<std::unique_ptr<ExpandingPrimitive>> tops;

  OnDemandScene(int count, uint32_t seed) {
    std::mt19937 g(seed);
    for (int i = 0; i < count; i++) {
      auto top = std::make_unique<ExpandingPrimitive>();
      top->subs.resize(3);
      float cx = float(i % 4) * 6.0f - 9.0f, cy = float(i / 4) * 6.0f - 9.0f;
      for (auto &sub : top->subs) {
        sub.leaves.resize(20);
        for (auto &l : sub.leaves) {
          Tri t = randomTriangle(g, 2.0f, 1.0f);
          for (int k = 0; k < 3; k++) {
            t.c[3 * k] += cx;
            t.c[3 * k + 1] += cy;
          }
          std::copy(t.c, t.c + 9, l.c);
        }
      }
      tops.push_back(std::move(top));
    }
  }
  void registerWith(CoreRayServer &rs, GeometryGenerator *owner = nullptr) {
    for (auto &t : tops) rs.addPrimitive(t.get(), owner, rs.nextTag());
    rs.build(1, 0, nullptr, nullptr);
  }
};

std::vector<RayHit> makeRays(int n, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<RayHit> rays(n);
  for (auto &r : rays) {
    Vector o(urand(g, -12, 12), urand(g, -12, 12), 15.0f);
    Vector t(urand(g, -12, 12), urand(g, -12, 12), urand(g, -3, 3));
    r.init(o, t - o, 0.0, 1e9);
  }
  return rays;
}

// The hit leaf by its place in the scene (its corners), or empty.
std::vector<float> leafKey(const RayHit &r) {
  if (!r.hitPrim) return {};
  const float *c = static_cast<LeafTriangle *>(r.hitPrim)->c;
  return std::vector<float>(c, c + 9);
}

// Traces every ray from `threads` threads at once, interleaved.
void traceParallel(CoreRayServer &rs, std::vector<RayHit> &rays, int threads) {
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++)
    pool.emplace_back([&, t] {
      for (size_t i = size_t(t); i < rays.size(); i += size_t(threads)) {
        rays[i].threadIndex = t;
        rs.traceRay(rays[i]);
      }
    });
  for (auto &th : pool) th.join();
}

TEST(OnDemand, BudgetBelowFullExpansionGivesTheUnlimitedHits) {
  // Under the sanitizers a quarter of the rays: at the smallest budget every
  // ray still expands and collapses on eight threads at once, a thousand
  // rays some thousands of times, which is what an access to a collapsed
  // primitive needs to show; the hits are compared ray for ray all the same.
  const int rayCount = LumoTest::underAddressSanitizer() ? 1000 : 4000;
  // Scenes outlive their servers: a server may still collapse at destruction.
  OnDemandScene a(12, 3);
  CoreRayServer full;
  a.registerWith(full);
  std::vector<RayHit> expect = makeRays(rayCount, 11);
  for (auto &r : expect) full.traceRay(r);
  uint64_t fullBytes = full.raycaster().bytesInUse();
  ASSERT_GT(fullBytes, 0u);
  EXPECT_EQ(full.raycaster().collapses(), 0u);

  for (uint64_t budget : {fullBytes / 3, fullBytes / 20, uint64_t(1)}) {
    OnDemandScene b(12, 3);
    CoreRayServer limited;
    b.registerWith(limited);
    limited.setDynamicMemoryLimitBytes(budget);
    std::vector<RayHit> got = makeRays(rayCount, 11);
    traceParallel(limited, got, 8);
    EXPECT_GT(limited.raycaster().collapses(), 0u) << budget;
    // Child ids depend on the order in which primitives first expanded, so
    // hits are compared by the leaf they found.
    int mismatches = 0;
    for (int i = 0; i < rayCount; i++)
      if (leafKey(got[i]) != leafKey(expect[i]) || got[i].hitDist != expect[i].hitDist) mismatches++;
    EXPECT_EQ(mismatches, 0) << "budget " << budget;
    limited.collapseAll();
    EXPECT_EQ(limited.raycaster().bytesInUse(), 0u) << budget;
  }
  full.collapseAll();
  EXPECT_EQ(full.raycaster().bytesInUse(), 0u);
}

TEST(OnDemand, LedgerCreditsBackWhatExpandReported) {
  struct Case {
    const char *name;
    unsigned expandBytes;   // 0: the children's size
    unsigned collapseBytes; // what the primitive's collapse claims
  };
  const Case cases[] = {
      {"balanced", 0, 0},
      {"collapse under-reports", 5000, 10},
      {"collapse over-reports", 100, 90000},
      {"low 32 bits of a large figure", 0xFFFFFFF0u, 0},
  };
  for (const Case &c : cases) {
    OnDemandScene s(4, 9);
    CoreRayServer rs;
    for (auto &t : s.tops) {
      t->reportBytes = c.expandBytes;
      t->collapseBytes = c.collapseBytes;
    }
    s.registerWith(rs);
    std::vector<RayHit> rays = makeRays(500, 2);
    for (auto &r : rays) rs.traceRay(r);
    uint64_t expected = 0;
    for (auto &t : s.tops) {
      if (!t->registered) continue;
      expected += c.expandBytes ? c.expandBytes : t->subs.size() * sizeof(ExpandingPrimitive);
      for (auto &sub : t->subs)
        if (sub.registered) expected += sub.leaves.size() * sizeof(LeafTriangle);
    }
    EXPECT_EQ(rs.raycaster().bytesInUse(), expected) << c.name;
    if (c.expandBytes == 0xFFFFFFF0u) {
      EXPECT_GT(expected, uint64_t(1) << 32) << c.name;
    }
    rs.collapseAll();
    EXPECT_EQ(rs.raycaster().bytesInUse(), 0u) << c.name;
    for (auto &t : s.tops) EXPECT_EQ(t->registered, 0) << c.name;
  }
}

// Counts the hit fills that reach the top of the owner chain.
class CountingGenerator : public GeometryGenerator {};

TEST(OnDemand, HitsClimbTheOwnerChain) {
  OnDemandScene s(1, 4);
  CoreRayServer rs;
  CountingGenerator gen;
  s.registerWith(rs, &gen);
  const float *c = s.tops[0]->subs[1].leaves[0].c;
  Vector centre((c[0] + c[3] + c[6]) / 3, (c[1] + c[4] + c[7]) / 3, (c[2] + c[5] + c[8]) / 3);
  RayHit r;
  r.init(Vector(centre.x, centre.y, 20), Vector(0, 0, -1), 0, 100);
  ASSERT_EQ(rs.traceRay(r), 1);
  GeometryGenerator *leaf = r.hitPrim;
  ASSERT_NE(leaf->owner, nullptr);
  EXPECT_EQ(leaf->owner->owner, s.tops[0].get());
  EXPECT_EQ(s.tops[0]->owner, &gen);
  EXPECT_EQ(leaf->id, r.hitID);
  // Ids of the children came from the shared counter, after the top's own.
  EXPECT_GT(r.hitID, s.tops[0]->id);
  rs.collapseAll();
}

TEST(OnDemand, ManyThreadsArrivingTogetherExpandOnce) {
  OnDemandScene s(1, 6);
  CoreRayServer rs;
  s.registerWith(rs);
  std::vector<RayHit> rays(64);
  for (auto &r : rays) r.init(Vector(-9, -9, 20), Vector(0.001f, 0.002f, -1), 0, 100);
  traceParallel(rs, rays, 8);
  EXPECT_EQ(s.tops[0]->expandCount, 1);
  for (auto &r : rays) EXPECT_EQ(r.hitID, rays[0].hitID);
  rs.freeTree();
  EXPECT_EQ(rs.raycaster().bytesInUse(), 0u);
  EXPECT_EQ(s.tops[0]->registered, 0);
}

// An expansion that fails the way a plug-in's allocator does: by throwing.
class ThrowingPrimitive : public ExpandingPrimitive {
public:
  unsigned expand(DynamicRaycaster *rc, int thread) override {
    ExpandingPrimitive::expand(rc, thread);
    throw "Memory allocation failure; 0 bytes requested";
  }
};

TEST(OnDemand, FailedExpansionGivesNoHitsAndNoCrash) {
  ThrowingPrimitive prim;
  prim.leaves.resize(1);
  std::copy(unitTriangleCorners, unitTriangleCorners + 9, prim.leaves[0].c);
  CoreRayServer rs;
  rs.addPrimitive(&prim, nullptr, rs.nextTag());
  rs.build(1, 0, nullptr, nullptr);
  for (int i = 0; i < 3; i++) {
    RayHit r;
    r.init(Vector(0.2f, 0.2f, 5), Vector(0, 0, -1), 0, 100);
    EXPECT_EQ(rs.traceRay(r), 0);
  }
  EXPECT_EQ(prim.expandCount, 1); // not retried by every ray
  EXPECT_EQ(rs.raycaster().bytesInUse(), 0u);
  rs.collapseAll();
  EXPECT_EQ(prim.registered, 0);
}

// Overwrites its leaves at collapse, as a primitive that frees them does
// (their memory goes back to a pool), and restores them at expand.
class ForgettingPrimitive : public ExpandingPrimitive {
public:
  std::vector<LeafTriangle> kept;
  unsigned expand(DynamicRaycaster *rc, int thread) override {
    if (!kept.empty()) leaves = kept;
    return ExpandingPrimitive::expand(rc, thread);
  }
  unsigned collapse(DynamicRaycaster *rc, int thread) override {
    const unsigned bytes = ExpandingPrimitive::collapse(rc, thread);
    kept = leaves;
    for (auto &l : leaves) std::fill(l.c, l.c + 9, -1.0f);
    return bytes;
  }
};

// A ray meets a leaf of `front` (at z = 1) and then enters the box of
// `back` (which reaches up to z = 2 but has nothing on the ray): the budget
// forces a collapse when back expands, yet the node of the ray's nearest hit
// stays expanded until the thread's next ray, so the hit leaf is intact when
// its record is filled.
TEST(OnDemand, ACollapseForcedLaterInTheRayKeepsItsNearestHit) {
  ForgettingPrimitive front, back;
  const float hitLeaf[9] = {-1, -1, 1, 1, -1, 1, -1, 1, 1};
  const float high[9] = {5, 5, 3, 6, 5, 3, 5, 6, 3};
  const float aside[9] = {3, -1, 2, 3, 1, 2, 3, 0, -1};
  const float under[9] = {-4, -4, -2, 4, -4, -2, -4, 4, -2};
  for (auto [prim, corners] :
       {std::pair{&front, hitLeaf}, std::pair{&front, high}, std::pair{&back, aside}, std::pair{&back, under}}) {
    prim->leaves.emplace_back();
    std::copy(corners, corners + 9, prim->leaves.back().c);
  }
  CoreRayServer rs;
  rs.addPrimitive(&front, nullptr, rs.nextTag());
  rs.addPrimitive(&back, nullptr, rs.nextTag());
  rs.build(1, 0, nullptr, nullptr);
  rs.setDynamicMemoryLimitBytes(1);
  for (int i = 0; i < 3; i++) {
    RayHit r;
    r.init(Vector(-0.3f, -0.4f, 10), Vector(0, 0, -1), 0, 100);
    ASSERT_EQ(rs.traceRay(r), 1) << i;
    EXPECT_EQ(r.hitDist, 9.0) << i;
    EXPECT_EQ(leafKey(r), std::vector<float>(hitLeaf, hitLeaf + 9)) << "the hit leaf, ray " << i;
  }
  EXPECT_GT(back.expandCount, 0);
  EXPECT_GT(rs.raycaster().collapses(), 0u);
  rs.collapseAll();
  EXPECT_EQ(rs.raycaster().bytesInUse(), 0u);
}

} // namespace
} // namespace raytrace_test
