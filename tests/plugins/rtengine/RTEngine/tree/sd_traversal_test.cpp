// The packet traversal of the engine's triangle tree against an independent
// double-precision brute-force Moller-Trumbore loop over every triangle, on
// random soups, coplanar and axis-aligned sets, with coherent and random
// packets of shared and own origins; and its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "plugins/rtengine/RTEngine/packets/ray_packet.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree.h"
#include "utils/threads/thread_manager.h"
#include "tests/plugins/rtengine/RTEngine/tree/brute_force_triangles.h"
#include "tests/support/sanitizer.h"

using namespace LUtils;

namespace sdtrav {

std::unique_ptr<RayPacket> makePacket(const std::vector<Ray> &rays, bool sharedOrigin) {
  auto p = std::make_unique<RayPacket>();
  p->count = uint32_t(rays.size());
  p->ownOrigins = sharedOrigin ? 0 : 1;
  for (size_t j = 0; j < rays.size(); ++j) {
    RTRay &c = p->rays[j];
    const Ray &r = rays[j];
    c.rayOrigin = Vector(float(r.o[0]), float(r.o[1]), float(r.o[2]));
    c.rawDirection = Vector(float(r.d[0]), float(r.d[1]), float(r.d[2]));
    c.nearT = r.nearT;
    c.farT = r.farT;
    c.excludedTag = r.skip;
    p->copyRay(int(j));
    p->hitFace[j] = nullptr;
    p->hitTag[j] = 0;
  }
  return p;
}

// Rays as the packet holds them (single-precision origins and directions).
Ray asTraced(const Ray &r) {
  Ray t = r;
  for (int k = 0; k < 3; ++k) {
    t.o[k] = float(r.o[k]);
    t.d[k] = float(r.d[k]);
  }
  return t;
}

enum SceneKind { soupScene, coplanarScene, axisAlignedScene, mixedScene };

void addTriangle(std::vector<SDFaceRecord> &faces, const float (&v)[9]) {
  SDFaceRecord r;
  r.tag = int(faces.size()) + 1;
  std::copy(v, v + 9, r.vertices);
  faces.push_back(r);
}

std::vector<SDFaceRecord> makeScene(SceneKind kind, int n, std::mt19937 &random) {
  std::uniform_real_distribution<float> pos(-50.0f, 50.0f), unit(-1.0f, 1.0f), pick(0.0f, 1.0f);
  std::vector<SDFaceRecord> faces;
  const float plane = pos(random);
  // Small scenes get larger triangles, so that packets still meet them.
  const float scale = std::max(1.0f, std::min(8.0f, std::cbrt(2000.0f / float(std::max(n, 1)))));
  for (int i = 0; i < n; ++i) {
    SceneKind k = kind == mixedScene ? SceneKind(i % 3) : kind;
    const float c[3] = {pos(random), pos(random), pos(random)};
    const float size = (pick(random) < 0.01f ? 30.0f : 3.0f) * scale;
    float v[9];
    if (k == soupScene) {
      for (int j = 0; j < 9; ++j) v[j] = c[j % 3] + size * unit(random);
    } else if (k == coplanarScene) {
      // One plane z = plane for all; the triangles overlap one another.
      for (int j = 0; j < 3; ++j) {
        v[3 * j] = c[0] + size * unit(random);
        v[3 * j + 1] = c[1] + size * unit(random);
        v[3 * j + 2] = plane;
      }
    } else {
      // Right triangles with axis-aligned legs in a plane of constant x, y
      // or z on a whole-number grid.
      const int axis = i % 3, a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
      float p[3] = {std::floor(c[0]), std::floor(c[1]), std::floor(c[2])};
      const float leg = std::floor(1.0f + 4.0f * scale * pick(random));
      for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 3; ++a) v[3 * j + a] = p[a];
      v[3 + a1] += leg;
      v[6 + a2] += leg;
    }
    addTriangle(faces, v);
  }
  return faces;
}

std::vector<Ray> makeRays(bool coherent, bool sharedOrigin, std::mt19937 &random) {
  std::uniform_real_distribution<double> pos(-70.0, 70.0), unit(-1.0, 1.0), pick(0.0, 1.0);
  std::vector<Ray> rays(64);
  const double eye[3] = {pos(random), pos(random), pos(random)};
  const double target[3] = {0.5 * pos(random), 0.5 * pos(random), 0.5 * pos(random)};
  for (Ray &r : rays) {
    // Random rays run from anywhere towards anywhere in the scene.
    const double aim[3] = {0.7 * pos(random), 0.7 * pos(random), 0.7 * pos(random)};
    for (int k = 0; k < 3; ++k) {
      r.o[k] = sharedOrigin ? eye[k] : coherent ? eye[k] + 0.5 * unit(random) : pos(random);
      r.d[k] = coherent ? target[k] - eye[k] + 8.0 * unit(random) : aim[k] - r.o[k] + unit(random);
    }
    const double kind = pick(random);
    if (kind < 0.1) {
      r.nearT = 0.3 * pick(random);
      r.farT = 0.5 + pick(random);
    } else if (kind < 0.15) {
      // A direction along an axis.
      r.d[0] = r.d[1] = 0.0;
      r.d[2] = kind < 0.125 ? 1.0 : -1.0;
    }
  }
  return rays;
}

void buildOver(SDTree &tree, const std::vector<SDFaceRecord> &faces, unsigned threads = 1) {
  for (const SDFaceRecord &f : faces) tree.addFace(f);
  tree.buildTree(nullptr, nullptr, threads);
}

struct Checked {
  int rays = 0, hits = 0, sameTag = 0;
};

// The traversal's answer for ray j against the brute force's. A different
// face is accepted only when both lie at the same distance (coplanar
// overlaps) or the brute force's hit grazes an edge.
void compare(const SceneFaces &scene, const Ray &ray, const RayPacket &p, int j, Checked &c) {
  const std::vector<SDFaceRecord> &faces = scene.faces;
  const Hit bf = nearestHit(scene, ray);
  ++c.rays;
  if (!p.hit[j]) {
    EXPECT_TRUE(!bf.found || bf.edge < 1e-6) << "missed tag " << bf.tag << " at " << bf.t;
    return;
  }
  ++c.hits;
  const double t = p.hitDistance[j];
  EXPECT_NE(p.hitTag[j], ray.skip);
  EXPECT_EQ(p.hitTag[j], static_cast<const SDFace *>(p.hitFace[j])->tag);
  EXPECT_EQ(p.rays[j].traced, 1);
  EXPECT_LE(t, ray.farT);
  if (bf.found && bf.tag == p.hitTag[j]) {
    ++c.sameTag;
    EXPECT_NEAR(t, bf.t, 1e-5 * std::max(1.0, std::fabs(bf.t)));
    EXPECT_NEAR(p.hitWeight[1][j], bf.u, 1e-4);
    EXPECT_NEAR(p.hitWeight[2][j], bf.v, 1e-4);
    EXPECT_NEAR(p.hitWeight[0][j], 1.0 - bf.u - bf.v, 1e-4);
    return;
  }
  Hit own;
  const bool grazes = mollerTrumbore(faces[size_t(p.hitTag[j] - 1)], Ray{ray}, 1e-5, own);
  EXPECT_TRUE(grazes) << "tag " << p.hitTag[j] << " is not on the ray";
  if (!bf.found) return;
  EXPECT_NEAR(t, bf.t, 1e-5 * std::max(1.0, std::fabs(bf.t))) << "tag " << p.hitTag[j] << "/" << bf.tag;
  // Overlapping coplanar faces tie up to rounding.
  if (std::fabs(t - bf.t) <= 1e-9 * std::max(1.0, std::fabs(bf.t))) ++c.sameTag;
}

TEST(SDTreeTraversal, FindsTheBruteForceNearestHitsOnRandomScenes) {
  std::mt19937 random(20261217);
  std::uniform_real_distribution<double> pick(0.0, 1.0);
  Checked checked;
  // Under the sanitizers a quarter of the scenes: the builds are what costs
  // there, and 50 scenes still take every kind of scene and of packet many
  // times over, five of them of up to 5 * 10^4 faces (the first of exactly
  // that many), which is all a bad access in the build or the traversal
  // needs to show.
  const int scenes = LumoTest::underAddressSanitizer() ? 50 : 200;
  for (int scene = 0; scene < scenes; ++scene) {
    // Sizes spread evenly on a log scale from 1 to 5 * 10^4 faces for every
    // tenth scene, to 5000 for the others.
    const double largest = scene % 10 == 0 ? 50000.0 : 5000.0;
    const int n = scene == 0 ? 50000 : int(std::exp(pick(random) * std::log(largest)));
    const SceneKind kind = SceneKind(scene % 4);
    std::vector<SDFaceRecord> faces = makeScene(kind, n, random);
    SDTree tree;
    tree.leafFactor = 1.0f;
    buildOver(tree, faces);
    ASSERT_TRUE(tree.rootNode()) << scene;
    const SceneFaces packed(faces);
    for (int packet = 0; packet < 2; ++packet) {
      const bool coherent = (scene + packet) % 2 == 0, shared = (scene / 2 + packet) % 2 == 0;
      std::vector<Ray> rays = makeRays(coherent, shared, random);
      auto p = makePacket(rays, shared);
      tree.traceRays(*p, 0);
      for (int j = 0; j < 64; ++j) compare(packed, asTraced(rays[size_t(j)]), *p, j, checked);
      // Again with each ray skipping the face it hit: never that face.
      if (packet == 1) continue;
      for (int j = 0; j < 64; ++j) rays[size_t(j)].skip = p->hit[j] ? p->hitTag[j] : 0;
      auto again = makePacket(rays, shared);
      tree.traceRays(*again, 0);
      for (int j = 0; j < 64; ++j) compare(packed, asTraced(rays[size_t(j)]), *again, j, checked);
    }
  }
  // The lenient cases stay rare: nearly every hit is the brute force's face
  // or one tied with it.
  EXPECT_GT(checked.hits, checked.rays / 8);
  EXPECT_GE(checked.sameTag, checked.hits - checked.hits / 200);
}

// A ray gets the same bits alone (the single-ray kernel) as in a packet of 7
// (a group of four, a pair, one) or of 64 (groups of four).
TEST(SDTreeTraversal, GroupKernelsGiveTheSingleRayResults) {
  std::mt19937 random(7);
  std::vector<SDFaceRecord> faces = makeScene(soupScene, 3000, random);
  SDTree tree;
  buildOver(tree, faces);
  for (const bool shared : {false, true}) {
    std::vector<Ray> rays = makeRays(true, shared, random);
    auto all = makePacket(rays, shared);
    tree.traceRays(*all, 0);
    auto seven = makePacket(std::vector<Ray>(rays.begin(), rays.begin() + 7), shared);
    tree.traceRays(*seven, 0);
    int hits = 0;
    for (int j = 0; j < 64; ++j) {
      auto one = makePacket({rays[size_t(j)]}, false);
      tree.traceRays(*one, 0);
      hits += one->hit[0];
      for (const RayPacket *p : {all.get(), j < 7 ? seven.get() : all.get()}) {
        ASSERT_EQ(p->hit[j], one->hit[0]) << j;
        EXPECT_EQ(std::memcmp(&p->hitDistance[j], &one->hitDistance[0], sizeof(double)), 0) << j;
        EXPECT_EQ(p->hitTag[j], one->hitTag[0]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p->hitWeight[k][j], one->hitWeight[k][0]);
      }
    }
    EXPECT_GT(hits, 10);
  }
}

// The bytes of a packet, to show a trace changed nothing.
std::vector<unsigned char> bytesOf(const RayPacket &p) {
  const auto *b = reinterpret_cast<const unsigned char *>(&p);
  return std::vector<unsigned char>(b, b + sizeof(RayPacket));
}

TEST(SDTreeTraversal, RaysMissingTheSceneBoxLeaveThePacketUnchanged) {
  std::mt19937 random(3);
  std::vector<SDFaceRecord> faces = makeScene(soupScene, 500, random);
  SDTree tree;
  buildOver(tree, faces);
  std::vector<Ray> rays(64);
  for (size_t j = 0; j < rays.size(); ++j) {
    // Outside the box, pointing away from it, or stopping before it.
    const double s = double(j);
    rays[j] = Ray{{200.0, s, 0.0}, {1.0, 0.1, 0.0}};
    if (j % 2) rays[j] = Ray{{-200.0, 0.0, s}, {1.0, 0.0, 0.0}, 0.0, 50.0};
  }
  auto p = makePacket(rays, false);
  const std::vector<unsigned char> before = bytesOf(*p);
  tree.traceRays(*p, 0);
  EXPECT_EQ(bytesOf(*p), before);
  // An empty tree traces nothing either.
  SDTree empty;
  empty.buildTree(nullptr, nullptr, 1);
  empty.traceRays(*p, 0);
  EXPECT_EQ(bytesOf(*p), before);
}

// The unit right triangle at z = 0 (tag 1) and, where asked, a copy of it
// (tag 2) in the same place.
SDTree &unitTriangles(SDTree &tree, bool twice) {
  SDFaceRecord r;
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::copy(v, v + 9, r.vertices);
  r.tag = 1;
  tree.addFace(r);
  if (twice) {
    r.tag = 2;
    tree.addFace(r);
  }
  tree.buildTree(nullptr, nullptr, 1);
  return tree;
}

TEST(SDTreeTraversal, EdgeCasesOfTheLeafTest) {
  struct Case {
    const char *what;
    Ray ray;
    bool hit;
    double t;
  };
  const Case cases[] = {
      {"inside", {{0.25, 0.25, 1.0}, {0, 0, -1}}, true, 1.0},
      {"on the edge v = 0", {{0.5, 0.0, 1.0}, {0, 0, -1}}, true, 1.0},
      {"on the edge u = 0", {{0.0, 0.5, 2.0}, {0, 0, -2}}, true, 1.0},
      {"on the edge u + v = 1", {{0.5, 0.5, 1.0}, {0, 0, -1}}, true, 1.0},
      {"on a corner", {{0.0, 0.0, 1.0}, {0, 0, -1}}, true, 1.0},
      {"beside it", {{0.75, 0.75, 1.0}, {0, 0, -1}}, false, 0.0},
      {"parallel, in its plane", {{-1.0, 0.25, 0.0}, {1, 0, 0}}, false, 0.0},
      {"behind the range", {{0.25, 0.25, 1.0}, {0, 0, -1}, 0.0, 0.5}, false, 0.0},
      {"from below", {{0.25, 0.25, -3.0}, {0, 0, 1}}, true, 3.0},
      {"at distance 0", {{0.25, 0.25, 0.0}, {0, 0, -1}, -1.0, 10.0}, true, 0.0},
      {"skipped at distance 0", {{0.25, 0.25, 0.0}, {0, 0, -1}, -1.0, 10.0, 1}, false, 0.0},
      {"skipped", {{0.25, 0.25, 1.0}, {0, 0, -1}, 0.0, 1e18, 1}, false, 0.0},
  };
  SDTree tree;
  unitTriangles(tree, false);
  for (const Case &c : cases) {
    auto p = makePacket({c.ray}, false);
    tree.traceRays(*p, 0);
    EXPECT_EQ(p->hit[0] != 0, c.hit) << c.what;
    EXPECT_DOUBLE_EQ(p->hitDistance[0], c.hit ? c.t : c.ray.farT) << c.what;
  }
}

TEST(SDTreeTraversal, OfTwoFacesAtOneDistanceTheFirstTestedKeepsTheHit) {
  SDTree tree;
  unitTriangles(tree, true);
  // The leaf that holds the point the ray meets, and its first face.
  const SDTreeNode *node = tree.rootNode();
  while (!node->isLeaf()) node = tree.node(node->index() + (0.25f < node->split() ? 0 : 1));
  ASSERT_EQ(node->faceCount(), 2u);
  const int first = tree.leafFaces()[node->index()]->tag;
  auto p = makePacket({Ray{{0.25, 0.25, 1.0}, {0, 0, -1}}}, false);
  tree.traceRays(*p, 0);
  ASSERT_EQ(p->hit[0], 1);
  EXPECT_EQ(p->hitTag[0], first);
  // Skipping it finds the other copy.
  auto q = makePacket({Ray{{0.25, 0.25, 1.0}, {0, 0, -1}, 0.0, 1e18, first}}, false);
  tree.traceRays(*q, 0);
  ASSERT_EQ(q->hit[0], 1);
  EXPECT_EQ(q->hitTag[0], 3 - first);
}

TEST(SDTreeTraversal, TheStackIsMadeByEveryBuildAndFreedWithTheTree) {
  std::mt19937 random(11);
  std::vector<SDFaceRecord> faces = makeScene(soupScene, 2000, random);
  SDTree tree;
  buildOver(tree, faces, 2);
  const uint64_t built = tree.memoryUsage();
  ASSERT_GT(tree.maxDepth, 0);
  // A thread index the build made no context for still traces.
  std::vector<Ray> rays = makeRays(true, false, random);
  auto p = makePacket(rays, false), q = makePacket(rays, false);
  tree.traceRays(*p, 1);
  tree.traceRays(*q, 5);
  for (int j = 0; j < 64; ++j) EXPECT_EQ(p->hitTag[j], q->hitTag[j]);
  const uint64_t stacks = 2 * (uint64_t(tree.maxDepth) * 4 + 5) * sizeof(SDRayList);
  ASSERT_GT(built, stacks);
  tree.freeAll();
  EXPECT_LT(tree.memoryUsage(), built - stacks);
}

} // namespace sdtrav

namespace sdtrav {

struct NearestHits {
  std::vector<double> distance;
  std::vector<int> tag;
};

NearestHits traceAll(SDTree &tree, const std::vector<std::vector<Ray>> &packets) {
  NearestHits out;
  for (const std::vector<Ray> &rays : packets) {
    auto p = makePacket(rays, false);
    tree.traceRays(*p, 0);
    for (int j = 0; j < kPacketRays; ++j) {
      out.distance.push_back(p->hit[j] ? p->hitDistance[j] : -1.0);
      out.tag.push_back(p->hit[j] ? p->hitTag[j] : -1);
    }
  }
  return out;
}

// Of ten thousand faces, a handed-off subtree that lost a face changes the
// nearest hits of some rays at every thread count (of a hundred thousand,
// at some counts of none).
TEST(SDTreeParallelBuild, BuildThreadsFindTheNearestHitsOfOneThread) {
  std::mt19937 random(4242);
  const std::vector<SDFaceRecord> faces = makeScene(soupScene, 10000, random);
  std::vector<std::vector<Ray>> packets;
  for (int i = 0; i < 157; ++i) packets.push_back(makeRays(i % 2 == 0, false, random));
  SDTree single;
  buildOver(single, faces, 1);
  ASSERT_NE(single.rootNode(), nullptr);
  const NearestHits want = traceAll(single, packets);
  ThreadManager *manager = newThreadManager();
  for (unsigned threads : {2u, 4u, 8u}) {
    SDTree tree;
    for (const SDFaceRecord &f : faces) tree.addFace(f);
    tree.buildTree(nullptr, manager, threads);
    ASSERT_NE(tree.rootNode(), nullptr) << threads;
    const NearestHits got = traceAll(tree, packets);
    EXPECT_EQ(got.distance, want.distance) << threads;
    EXPECT_EQ(got.tag, want.tag) << threads;
  }
  deleteThreadManager(manager);
}

// Triangles across the whole scene: every cut keeps most of them on both
// sides, so the lists outgrow the first thread's buffer. A thousand of them
// make the uncapped tree as deep as four thousand do (28 levels), at an
// eighth of the build's work.
std::vector<SDFaceRecord> crossingTriangles(std::mt19937 &random) {
  std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
  std::vector<SDFaceRecord> faces;
  for (int i = 0; i < 1000; ++i) {
    float v[9];
    for (float &x : v) x = pos(random);
    addTriangle(faces, v);
  }
  return faces;
}

TEST(SDTreeParallelBuild, BuildMemoryRunningOutEndsWithAnEmptyTree) {
  std::mt19937 random(7);
  const std::vector<SDFaceRecord> faces = crossingTriangles(random);
  ThreadManager *manager = newThreadManager();
  SDTree tree;
  for (const SDFaceRecord &f : faces) tree.addFace(f);
  // Room for the first thread's lists of every face and little more: the
  // workers get none, and every waiting job finds nothing to reclaim.
  const int64_t perEntry = int64_t(6 * sizeof(float) + sizeof(SDFace *));
  SDFaceList::setBudget(int64_t(3 * faces.size() + 2 * SDFaceList::kSpare) * perEntry + 4096);
  tree.buildTree(nullptr, manager, 4);
  SDFaceList::setBudget(-1);
  EXPECT_EQ(tree.rootNode(), nullptr);
  EXPECT_TRUE(tree.aborted.load());
  EXPECT_EQ(SDFaceList::heldBytes(), 0);
  // Without the cap the same faces make a tree.
  tree.buildTree(nullptr, manager, 4);
  EXPECT_NE(tree.rootNode(), nullptr);
  deleteThreadManager(manager);
}

} // namespace sdtrav

namespace sdtrav {

// A pool without threads of its own: a posted job runs at once on the thread
// that posts it, so a build has fewer threads than build contexts and the
// jobs handed off run nested inside the job that hands them off.
class InlineThreadManager : public ThreadManager {
public:
  void terminateAll() override {}
  int run(int, MultiThreaded *job, ProgressCallback *, int) override {
    int abortFlag = 0, progress = 0;
    job->threadProc(&abortFlag, &progress, 0, 1);
    return 0;
  }
  void setLowPriority(int) override {}
  void postJob(ThreadProcedure *procedure, void *argument) override { procedure->run(argument); }
  void setStackSize(int) override {}
  int currentThreadIndex() override { return 0; }
};

// Room for the first thread's lists and one hand-off: the job handed off
// runs out of memory while the job that handed it off cannot go on (it is
// the same thread), so nobody can give memory back and the wait must fail
// rather than wait for the blocked job.
TEST(SDTreeParallelBuild, FewerThreadsThanContextsStillEndWhenMemoryRunsOut) {
  std::mt19937 random(7);
  const std::vector<SDFaceRecord> faces = crossingTriangles(random);
  InlineThreadManager manager;
  SDTree tree;
  for (const SDFaceRecord &f : faces) tree.addFace(f);
  const int64_t perEntry = int64_t(6 * sizeof(float) + sizeof(SDFace *));
  SDFaceList::setBudget(2 * int64_t(3 * faces.size() + 2 * SDFaceList::kSpare) * perEntry + 4096);
  tree.buildTree(nullptr, &manager, 4);
  SDFaceList::setBudget(-1);
  EXPECT_EQ(tree.rootNode(), nullptr);
  EXPECT_TRUE(tree.aborted.load());
  EXPECT_EQ(SDFaceList::heldBytes(), 0);
  // With memory enough, the nested jobs build the same tree as one thread.
  const std::vector<SDFaceRecord> soup = makeScene(soupScene, 20000, random);
  SDTree nested;
  for (const SDFaceRecord &f : soup) nested.addFace(f);
  nested.buildTree(nullptr, &manager, 4);
  ASSERT_NE(nested.rootNode(), nullptr);
  SDTree single;
  buildOver(single, soup, 1);
  std::vector<std::vector<Ray>> packets;
  for (int i = 0; i < 9; ++i) packets.push_back(makeRays(i % 2 == 0, false, random));
  const NearestHits want = traceAll(single, packets), got = traceAll(nested, packets);
  EXPECT_EQ(got.distance, want.distance);
  EXPECT_EQ(got.tag, want.tag);
  // A second build over the same stored faces finds the same faces again.
  nested.buildTree(nullptr, &manager, 4);
  const NearestHits again = traceAll(nested, packets);
  EXPECT_EQ(again.distance, want.distance);
  EXPECT_EQ(again.tag, want.tag);
}

} // namespace sdtrav
