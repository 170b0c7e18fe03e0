// The static and motion-blur voxel trees against a double-precision brute
// force, their pinned edge behaviours, and failures in parallel builds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lumo/geometry/ray_hit.h"
#include "plugins/geometry/base/meshvoxel/voxel_tree.h"
#include "tests/plugins/geometry/base/meshvoxel/mesh_fixtures.h"
#include "tests/support/recording_progress.h"
#include "tests/support/sanitizer.h"
#include "utils/threads/thread_manager.h"
#include "tests/support/two_lanes.h"

using namespace LUtils;
using namespace meshtest;

// The large soup's size: smaller under the sanitizers.
#define MESHVOXEL_LARGE (LumoTest::underAddressSanitizer() ? 20000 : 200000)

namespace {

struct BruteHit {
  double t = INFINITY;
  int face = -1;
  double margin = 0; // smallest barycentric weight of the hit
};

// The corners of face f at time tau, in double.
void faceCorners(const Soup &s, int f, double tau, double P[3][3]) {
  for (int j = 0; j < 3; j++) {
    int vi = s.faces[size_t(3 * f + j)];
    for (int k = 0; k < 3; k++) {
      float p = s.vertices[size_t(3 * vi + k)];
      if (!s.velocities.empty()) {
        float m = s.velocities[size_t(3 * vi + k)];
        p = p + float(tau) * ((p + m) - p);
      }
      P[j][k] = p;
    }
  }
}

// Moller-Trumbore in double over the triangle's corners at time tau.
bool triangleHit(const Soup &s, int f, double tau, const RayHit &ray, double *t, double *margin) {
  double P[3][3];
  faceCorners(s, f, tau, P);
  double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z}, d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  double e1[3], e2[3], pv[3], tv[3], qv[3];
  for (int k = 0; k < 3; k++) e1[k] = P[1][k] - P[0][k], e2[k] = P[2][k] - P[0][k], tv[k] = o[k] - P[0][k];
  auto cross = [](const double *a, const double *b, double *c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  cross(d, e2, pv);
  double det = dot(e1, pv);
  if (std::fabs(det) < 1e-300) return false;
  double u = dot(tv, pv) / det;
  cross(tv, e1, qv);
  double v = dot(d, qv) / det;
  *t = dot(e2, qv) / det;
  *margin = std::min(std::min(u, v), 1 - u - v);
  return *margin >= -1e-7 && *t > ray.minDist && *t < ray.maxDist;
}

// Every face's corners, two faces a pair, coordinate k of corner j of both
// in lane k = 3 * j + k of the pair, for the brute force's pass over two faces
// at once. A moving soup keeps each coordinate at time 0 and its change over
// the frame in single precision, and gives the pair at any time with the
// arithmetic of faceCorners.
using LumoTest::Double2;
using LumoTest::Float2;
using LumoTest::Mask2;
struct FaceCorners {
  struct Pair {
    Double2 c[9];
  };
  struct MovingPair {
    Float2 p[9], change[9]; // p and (p + m) - p
  };
  std::vector<Pair> pairs;        // a soup without velocities
  std::vector<MovingPair> moving; // a soup with them
  explicit FaceCorners(const Soup &s) {
    const size_t n = size_t(s.numFaces() + 1) / 2;
    if (s.velocities.empty()) pairs.resize(n);
    else moving.resize(n);
    for (int f = 0; f < s.numFaces(); f++)
      for (int k = 0; k < 9; k++) {
        const int vi = s.faces[size_t(3 * f + k / 3)];
        const float p = s.vertices[size_t(3 * vi + k % 3)];
        if (s.velocities.empty()) {
          pairs[size_t(f / 2)].c[k][f % 2] = p;
        } else {
          const float m = s.velocities[size_t(3 * vi + k % 3)];
          moving[size_t(f / 2)].p[k][f % 2] = p;
          moving[size_t(f / 2)].change[k][f % 2] = (p + m) - p;
        }
      }
  }
  size_t size() const { return pairs.size() + moving.size(); }
  Pair at(size_t pair, double tau) const {
    if (moving.empty()) return pairs[pair];
    const MovingPair &m = moving[pair];
    Pair out;
    for (int k = 0; k < 9; k++) out.c[k] = __builtin_convertvector(m.p[k] + float(tau) * m.change[k], Double2);
    return out;
  }
};

// triangleHit's test on both faces of a pair: the same arithmetic in the same
// order, so a lane is set exactly where triangleHit finds a hit.
Mask2 pairHit(const FaceCorners::Pair &p, const RayHit &ray) {
  const Double2 *c = p.c;
  const double ox = ray.origin.x, oy = ray.origin.y, oz = ray.origin.z;
  const double dx = ray.direction.x, dy = ray.direction.y, dz = ray.direction.z;
  const Double2 e1x = c[3] - c[0], e1y = c[4] - c[1], e1z = c[5] - c[2];
  const Double2 e2x = c[6] - c[0], e2y = c[7] - c[1], e2z = c[8] - c[2];
  const Double2 tx = ox - c[0], ty = oy - c[1], tz = oz - c[2];
  const Double2 px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
  const Double2 det = e1x * px + e1y * py + e1z * pz;
  const Mask2 magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  const Double2 u = (tx * px + ty * py + tz * pz) / det;
  const Double2 qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
  const Double2 v = (dx * qx + dy * qy + dz * qz) / det;
  const Double2 t = (e2x * qx + e2y * qy + e2z * qz) / det;
  const Double2 uv = v < u ? v : u, w = 1 - u - v;
  const Double2 margin = w < uv ? w : uv;
  return ~(Double2(Mask2(det) & magnitude) < 1e-300) & (margin >= -1e-7) & (t > ray.minDist) & (t < ray.maxDist);
}

BruteHit bruteForce(const Soup &s, const FaceCorners &corners, double tau, const RayHit &ray, int skipFace = -1) {
  BruteHit best;
  for (size_t pair = 0; pair < corners.size(); pair++) {
    const Mask2 hit = pairHit(corners.at(pair, tau), ray);
    if (!(hit[0] | hit[1])) continue;
    for (int f = int(2 * pair); f < std::min(int(2 * pair) + 2, s.numFaces()); f++) {
      double t, margin;
      if (hit[f % 2] && f != skipFace && triangleHit(s, f, tau, ray, &t, &margin) && t < best.t) best = {t, f, margin};
    }
  }
  return best;
}

RayHit randomRay(std::mt19937 &rng, int i) {
  std::uniform_real_distribution<float> u(-0.2f, 1.2f), dir(-1, 1), time(0, 1);
  Vector o(u(rng), u(rng), u(rng));
  Vector d(dir(rng), dir(rng), dir(rng));
  // Every third ray has zero direction components, negative zeros included.
  if (i % 3 == 0) d[i % 9 / 3] = (i % 2) ? -0.0f : 0.0f;
  if (i % 9 == 0) d[(i / 9) % 3] = 0.0f;
  if (d.lengthSqr() == 0) d = Vector(0, 0, 1);
  RayHit r;
  r.init(o, d, 0.0, 1e30, time(rng));
  return r;
}

// Tree answer against brute force: a robust brute-force hit must be found at
// the same distance; any tree hit must be a real hit no farther than the
// nearest one.
void expectAgrees(const Soup &s, double tau, RayHit ray, int hit, const BruteHit &b, const char *what, int i) {
  if (b.face >= 0 && b.margin > 1e-4) {
    ASSERT_EQ(hit, 1) << what << " ray " << i;
    EXPECT_NEAR(ray.hitDist, b.t, 1e-6 * std::fabs(b.t) + 1e-8) << what << " ray " << i;
  }
  if (hit) {
    double t, margin;
    ASSERT_TRUE(triangleHit(s, ray.faceIndex, tau, ray, &t, &margin) || margin > -1e-5) << what << " ray " << i;
    EXPECT_NEAR(ray.hitDist, t, 1e-6 * std::fabs(t) + 1e-8) << what << " ray " << i;
    EXPECT_LE(ray.hitDist, b.t * (1 + 1e-6) + 1e-8) << what << " ray " << i;
    EXPECT_NEAR(ray.w0 + ray.w1 + ray.w2, 1.0, 1e-5);
  }
}

struct Trees : ::testing::Test {
  ThreadManager *tm = newThreadManager();
  ~Trees() override { deleteThreadManager(tm); }
};

} // namespace

TEST_F(Trees, StaticTreeMatchesBruteForce) {
  for (int n : {1, 3, 40, 3000, MESHVOXEL_LARGE}) {
    Soup s = randomSoup(n, unsigned(n), false);
    MeshVoxel v;
    fillVoxel(v, s);
    const FaceCorners corners(s);
    for (int threads : {1, 8}) {
      VoxelTree tree(0, 0, 1);
      v.bindTreeData();
      tree.setVoxel(&v);
      tree.sdtree.threadLimit = threads;
      for (int i = 0; i < s.numFaces(); i++) tree.sdtree.addFace(i);
      tree.sdtree.build(nullptr, tm);
      std::mt19937 rng(unsigned(n + threads));
      int rays = n > 10000 ? 150 : 1000, hits = 0;
      for (int i = 0; i < rays; i++) {
        RayHit ray = randomRay(rng, i);
        BruteHit b = bruteForce(s, corners, 0, ray);
        int hit = tree.sdtree.intersect(ray, 5);
        hits += hit;
        expectAgrees(s, 0, ray, hit, b, "static", i);
        if (::testing::Test::HasFatalFailure()) return;
      }
      if (n >= 3000) {
        EXPECT_GT(hits, rays / 50) << n;
        // A real hierarchy, not one big leaf.
        EXPECT_GT(tree.sdtree.leafCount.load(), n / 50) << n;
        EXPECT_GT(tree.sdtree.maxLevel.load(), 5) << n;
      }
    }
  }
}

TEST_F(Trees, MotionBlurTreeMatchesBruteForceAtTheRayTime) {
  for (int n : {1, 3, 40, 3000, MESHVOXEL_LARGE / 4}) {
    Soup s = randomSoup(n, unsigned(n) + 1, true);
    MeshVoxel v;
    fillVoxel(v, s);
    v.bindTreeData();
    const FaceCorners corners(s);
    for (int threads : {1, 8}) {
      VoxelTree tree(1, 2.0f, 4.0f);
      tree.setVoxel(&v);
      tree.mbtree.threadLimit = threads;
      for (int i = 0; i < s.numFaces(); i++) tree.mbtree.addFace(i);
      tree.mbtree.build(nullptr, tm);
      std::mt19937 rng(unsigned(n * 3 + threads));
      int rays = n > 10000 ? 300 : 1000;
      for (int i = 0; i < rays; i++) {
        RayHit ray = randomRay(rng, i);
        float tau = ray.time;
        ray.time = 2.0f + 2.0f * tau; // the frame runs from 2 to 4
        float mapped = (ray.time - 2.0f) / (4.0f - 2.0f);
        BruteHit b = bruteForce(s, corners, mapped, ray);
        int hit = tree.mbtree.intersect(ray, 5, 2.0f, 4.0f);
        expectAgrees(s, mapped, ray, hit, b, "moving", i);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(Trees, VoxelBuildsTheTreeItsChannelsAllow) {
  Soup s = randomSoup(500, 3, true);
  MeshVoxel v;
  fillVoxel(v, s);
  uint64_t bytes = v.buildTree(tm, 1, 0, 1);
  ASSERT_NE(v.tree, nullptr);
  EXPECT_EQ(bytes, v.tree->memoryUsage());
  EXPECT_EQ(v.tree->moving, 1);
  // A second build keeps the first tree and its flags and only counts.
  EXPECT_EQ(v.buildTree(tm, 0, 5, 6), 0u);
  EXPECT_EQ(v.tree->moving, 1);
  EXPECT_EQ(v.tree->frameStart, 0.0f);
  EXPECT_EQ(v.buildCount, 2);
  // Rays at times outside the frame never hit, though rays inside do.
  std::mt19937 rng(11);
  int inside = 0;
  for (int i = 0; i < 400; i++) {
    RayHit ray = randomRay(rng, i);
    for (float t : {-0.25f, 1.5f}) {
      RayHit outside = ray;
      outside.time = t;
      EXPECT_EQ(v.intersectTree(outside, 1), 0);
    }
    inside += v.intersectTree(ray, 1);
  }
  EXPECT_GT(inside, 0);

  // Without velocities the static tree is used even when moving is asked.
  Soup still = randomSoup(100, 4, false);
  MeshVoxel w;
  fillVoxel(w, still);
  w.buildTree(tm, 1, 0, 1);
  EXPECT_EQ(w.tree->moving, 0);
}

TEST_F(Trees, EmptyAndDegenerateVoxelsMissEverything) {
  Soup s;
  float a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {2, 2, 2}, nan[3] = {NAN, 0, 0};
  addTriangle(s, a, b, c);   // collinear
  addTriangle(s, a, a, b);   // two equal corners
  addTriangle(s, a, nan, b); // not finite
  for (int moving : {0, 1}) {
    Soup t = s;
    if (moving) t.velocities.assign(t.vertices.size(), 0.0f);
    MeshVoxel v;
    fillVoxel(v, t);
    v.buildTree(tm, moving, 0, 1);
    if (moving) {
      EXPECT_EQ(v.tree->mbtree.root, nullptr);
    } else {
      EXPECT_TRUE(v.tree->sdtree.root->isLeaf());
      EXPECT_EQ(v.tree->sdtree.root->word0.count, 0);
      EXPECT_GT(v.tree->sdtree.bbox.pmin[0], v.tree->sdtree.bbox.pmax[0]);
    }
    RayHit ray;
    ray.init(Vector(0.5f, 0.5f, -1), Vector(0, 0, 1), 0, 1e30);
    EXPECT_EQ(v.intersectTree(ray, 1), 0);
  }
}

TEST_F(Trees, ThreeFacesMakeOneLeafAndSkipTagsHideOneFace) {
  Soup s;
  // Three stacked squares' halves at z = 1, 2, 3 over the same spot.
  for (float z : {1.0f, 2.0f, 3.0f}) {
    float a[3] = {0, 0, z}, b[3] = {1, 0, z}, c[3] = {0, 1, z};
    addTriangle(s, a, b, c);
  }
  MeshVoxel v;
  fillVoxel(v, s);
  v.buildTree(tm, 0, 0, 1);
  const SDTreeNode *root = v.tree->sdtree.root;
  ASSERT_TRUE(root->isLeaf());
  EXPECT_EQ(root->word0.count, 3);

  RayHit ray;
  ray.init(Vector(0.25f, 0.25f, 0), Vector(0, 0, 1), 0, 1e30);
  ASSERT_EQ(v.intersectTree(ray, 9), 1);
  EXPECT_EQ(ray.faceIndex, 0);
  EXPECT_DOUBLE_EQ(ray.hitDist, 1.0);
  EXPECT_EQ(ray.faceTag, makeFaceTag(9, 0));
  EXPECT_FLOAT_EQ(ray.w1, 0.25f);
  EXPECT_FLOAT_EQ(ray.w2, 0.25f);
  // Skipping the first face finds the second; the same face index of another
  // primitive is not skipped.
  RayHit skip;
  skip.init(ray.origin, ray.direction, 0, 1e30);
  skip.skipTag = makeFaceTag(9, 0);
  ASSERT_EQ(v.intersectTree(skip, 9), 1);
  EXPECT_EQ(skip.faceIndex, 1);
  skip.init(ray.origin, ray.direction, 0, 1e30);
  skip.skipTag = makeFaceTag(8, 0);
  ASSERT_EQ(v.intersectTree(skip, 9), 1);
  EXPECT_EQ(skip.faceIndex, 0);
  // A hit nearer than the ray's current hit only.
  RayHit nearer;
  nearer.init(ray.origin, ray.direction, 0, 1e30);
  nearer.hitDist = 0.5;
  EXPECT_EQ(v.intersectTree(nearer, 9), 0);
  EXPECT_EQ(nearer.hitDist, 0.5);
}

TEST_F(Trees, PinnedTiesAndSegmentEnds) {
  // The same triangle twice: of two equal hits the later face wins.
  Soup s;
  float a[3] = {0, 0, 1}, b[3] = {1, 0, 1}, c[3] = {0, 1, 1};
  addTriangle(s, a, b, c);
  addTriangle(s, a, b, c);
  for (int moving : {0, 1}) {
    Soup t = s;
    if (moving) t.velocities.assign(t.vertices.size(), 0.0f);
    MeshVoxel v;
    fillVoxel(v, t);
    v.buildTree(tm, moving, 0, 1);
    RayHit ray;
    ray.init(Vector(0.25f, 0.25f, 0), Vector(0, 0, 1), 0, 1e30);
    ASSERT_EQ(v.intersectTree(ray, 1), 1) << moving;
    EXPECT_EQ(ray.faceIndex, 1) << moving;
    // A hit exactly at the ray's maximum distance: the static test wants the
    // plane crossed strictly inside, the moving test counts the end.
    RayHit end;
    end.init(Vector(0.25f, 0.25f, 0), Vector(0, 0, 1), 0, 1.0);
    EXPECT_EQ(v.intersectTree(end, 1), moving) << moving;
  }
}

TEST(TreeClip, StraddlingTriangleKeepsTheBoxOfEachPart) {
  Soup s;
  float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
  addTriangle(s, a, b, c);
  MeshVoxel v;
  fillVoxel(v, s);
  v.buildTree(nullptr, 0, 0, 1);
  SDTree &tree = v.tree->sdtree;
  MeshFace *face = tree.faces.cursor().next();
  MeshBox below, above;
  tree.clipFace(face, 0, 1.0f, &below, &above);
  const float lo[6] = {0, 0, 0, 1, 2, 0}, hi[6] = {1, 0, 0, 2, 1, 0};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(below.pmin[k], lo[k]);
    EXPECT_EQ(below.pmax[k], lo[k + 3]);
    EXPECT_EQ(above.pmin[k], hi[k]);
    EXPECT_EQ(above.pmax[k], hi[k + 3]);
  }
}

TEST(TreeJitter, DependsOnlyOnDepthAndStaysInRange) {
  float a[4], b[4], c[4];
  MBTree::jitter(3, a);
  MBTree::jitter(3, b);
  MBTree::jitter(4, c);
  bool differs = false;
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(a[k], b[k]);
    EXPECT_GE(a[k], 0.0f);
    EXPECT_LT(a[k], 1.0f);
    differs |= a[k] != c[k];
  }
  EXPECT_TRUE(differs);
}

TEST_F(Trees, PoolFailureInAJobReachesTheCaller) {
  Soup s = randomSoup(15000, 21, false);
  Soup m = randomSoup(15000, 22, true);
  for (int moving : {0, 1}) {
    for (int threads : {1, 8}) {
      MeshVoxel v;
      fillVoxel(v, moving ? m : s);
      v.bindTreeData();
      VoxelTree tree(moving, 0, 1);
      tree.setVoxel(&v);
      const char *caught = nullptr;
      if (moving) {
        tree.mbtree.threadLimit = threads;
        for (int i = 0; i < m.numFaces(); i++) tree.mbtree.addFace(i);
      } else {
        tree.sdtree.threadLimit = threads;
        for (int i = 0; i < s.numFaces(); i++) tree.sdtree.addFace(i);
      }
      // The caller fills build thread 0's first block; the next block is
      // taken inside a job.
      setBuildPoolFailure(2);
      try {
        if (moving) tree.mbtree.build(nullptr, tm);
        else tree.sdtree.build(nullptr, tm);
      } catch (const char *text) {
        caught = text;
      }
      setBuildPoolFailure(0);
      ASSERT_NE(caught, nullptr) << moving << threads;
      EXPECT_STREQ(caught, "[_SequenceBlock] Could not allocate memory");
      // The tree builds again once memory is back.
      if (moving) tree.mbtree.build(nullptr, tm);
      else tree.sdtree.build(nullptr, tm);
      RayHit ray;
      ray.init(Vector(0.5f, 0.5f, -1), Vector(0, 0, 1), 0, 1e30, 0.5f);
      v.intersectTree(ray, 1);
    }
  }
  // Through the voxel: the failure leaves it without a tree.
  MeshVoxel v;
  fillVoxel(v, s);
  setBuildPoolFailure(2);
  EXPECT_THROW(v.buildTree(tm, 0, 0, 1), const char *);
  setBuildPoolFailure(0);
  EXPECT_EQ(v.tree, nullptr);
  EXPECT_GT(v.buildTree(tm, 0, 0, 1), 0u);
}

TEST_F(Trees, BuildMessagesAndStatistics) {
  Soup s = randomSoup(100, 5, false);
  s.faces.resize(size_t(3 * 60)); // only random (case 5 to 9) and exact-degenerate faces below
  Soup clean;
  for (int f = 0; f < 60; f++) {
    const int32_t *idx = &s.faces[size_t(3 * f)];
    const float *a = &s.vertices[size_t(3 * idx[0])], *b = &s.vertices[size_t(3 * idx[1])],
                *c = &s.vertices[size_t(3 * idx[2])];
    if (f % 10 >= 5) addTriangle(clean, a, b, c);
    if (f % 10 == 0) addTriangle(clean, a, b, b); // two equal corners: left out
  }
  ASSERT_EQ(clean.numFaces(), 36);
  MeshVoxel v;
  fillVoxel(v, clean);
  v.bindTreeData();
  for (ThreadManager *manager : {tm, static_cast<ThreadManager *>(nullptr)}) {
    SDTree tree;
    tree.setVoxel(&v);
    tree.threadLimit = 2;
    for (int i = 0; i < clean.numFaces(); i++) tree.addFace(i);
    RecordingProgress progress;
    tree.build(&progress, manager);
    std::vector<std::string> steps = progress.at(30000);
    std::vector<std::string> expected = {"Initializing face build data.\n"};
    if (manager)
      expected = {"Creating and initializing 2 thread(s).\n",
                  "Allocating memory for build data of 30 faces (" + std::to_string(30 * sizeof(FaceBuildRecord)) +
                      " bytes, 0.0 MB).\n",
                  "Initializing face build data.\n",
                  "Creating 'done' event.\n",
                  "Starting first thread.\n",
                  "Waiting for thread completion.\n",
                  "Releasing thread resources.\n"};
    EXPECT_EQ(steps, expected);
    std::vector<std::string> stats = progress.at(20000);
    ASSERT_EQ(stats.size(), 8u);
    EXPECT_EQ(stats[0], "SDTree statistics:\n");
    EXPECT_EQ(stats[1], "Total number of faces stored: 30");
    EXPECT_EQ(stats[3].rfind("Average tree depth: ", 0), 0u);
    EXPECT_EQ(stats[6], "Number of tree leafs: " + std::to_string(tree.leafCount.load()));
    EXPECT_GE(tree.leafLists.count(), 30);
    EXPECT_EQ(stats[5], "Number of tree faces: " + std::to_string(tree.leafLists.count()));
  }
}

TEST_F(Trees, TriangleInTheSplitPlaneGoesLeftOnly) {
  Soup s;
  const float tris[5][3][3] =
      {
          {{0, 0, 0}, {0.9f, 1, 0}, {0, 0, 1}}, {{0, 1, 1}, {0.9f, 0, 1}, {0, 1, 0}},
          {{2, 0, 0}, {1.1f, 1, 0}, {2, 0, 1}}, {{2, 1, 1}, {1.1f, 0, 1}, {2, 1, 0}},
          {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}, // in the plane x = 1, the midpoint of the faces' box
      };
  for (auto &t : tris) addTriangle(s, t[0], t[1], t[2]);
  MeshVoxel v;
  fillVoxel(v, s);
  v.buildTree(nullptr, 0, 0, 1);
  const SDTreeNode *root = v.tree->sdtree.root;
  ASSERT_FALSE(root->isLeaf());
  EXPECT_EQ(root->axis(), 0);
  EXPECT_EQ(root->word0.split, 1.0f);
  const SDTreeNode *child = root->children();
  ASSERT_TRUE(child[0].isLeaf());
  ASSERT_TRUE(child[1].isLeaf());
  EXPECT_EQ(child[0].word0.count, 3);
  EXPECT_EQ(child[1].word0.count, 2);
  bool planeLeft = false;
  for (int i = 0; i < 3; i++) planeLeft |= child[0].faces()[i]->face == 4;
  EXPECT_TRUE(planeLeft);
}

TEST_F(Trees, MotionBlurBuildMessagesAndStatistics) {
  Soup s = randomSoup(3000, 8, true);
  MeshVoxel v;
  fillVoxel(v, s);
  v.bindTreeData();
  MBTree tree;
  tree.setVoxel(&v);
  tree.threadLimit = 2;
  for (int i = 0; i < s.numFaces(); i++) tree.addFace(i);
  RecordingProgress progress;
  tree.build(&progress, tm);
  int n = tree.faces.count();
  char bytes[160];
  std::snprintf(bytes, sizeof bytes, "Allocating memory for build data of %i faces (%zu bytes, %.1f MB).\n", n,
                size_t(n) * sizeof(MovingFaceBuildRecord),
                double(float(size_t(n) * sizeof(MovingFaceBuildRecord)) / 1048576.0f));
  std::vector<std::string> expected = {"Creating and initializing 2 thread(s).\n",
                                       bytes,
                                       "Initializing face build data.\n",
                                       "Creating 'done' event.\n",
                                       "Starting first thread.\n",
                                       "Waiting for thread completion.\n",
                                       "Releasing thread resources.\n"};
  EXPECT_EQ(progress.at(30000), expected);
  std::vector<std::string> stats = progress.at(20000);
  ASSERT_EQ(stats.size(), 4u);
  EXPECT_EQ(stats[0], "MBTree statistics:\n");
  EXPECT_EQ(stats[1], "Number of node faces: " + std::to_string(tree.nodeFaces.count()) + "\n");
  EXPECT_EQ(stats[2], "Number of tree nodes: " + std::to_string(tree.nodes.count()) + "\n");
  EXPECT_EQ(stats[3], "Max tree depth: " + std::to_string(tree.depthReached.load()) + "\n");
  // A real hierarchy whose references stay within the duplication limit.
  EXPECT_GT(tree.nodes.count(), 100);
  EXPECT_GT(tree.depthReached.load(), 5);
  EXPECT_LT(tree.nodeFaces.count(), 3 * n);
}

TEST(StaticTreeOverArrays, BuildsAndHitsCallerTriangles) {
  // A unit square at z = 2 as two triangles, a collinear triangle and one
  // naming a vertex that is not there.
  const float verts[] = {0, 0, 2, 1, 0, 2, 1, 1, 2, 0, 1, 2, 2, 2, 2};
  const int32_t faces[] = {0, 1, 2, 0, 2, 3, 0, 2, 4, 0, 1, 5};
  SDTree tree(20000);
  tree.setTriangles(verts, 5, faces, 4);
  EXPECT_NE(tree.addFace(0), nullptr);
  EXPECT_NE(tree.addFace(1), nullptr);
  EXPECT_EQ(tree.addFace(2), nullptr);
  EXPECT_EQ(tree.addFace(3), nullptr);
  EXPECT_EQ(tree.addFace(4), nullptr);
  tree.build(nullptr, nullptr);
  ASSERT_NE(tree.root, nullptr);
  EXPECT_LE(tree.bbox.pmin[0], 0.0f);
  EXPECT_GE(tree.bbox.pmax[1], 1.0f);

  RayHit ray;
  ray.init(Vector(0.25f, 0.75f, 0), Vector(0, 0, 1), 0, 1e30);
  ASSERT_EQ(tree.intersect(ray, 3), 1);
  EXPECT_EQ(ray.faceIndex, 1);
  EXPECT_DOUBLE_EQ(ray.hitDist, 2.0);
  RayHit miss;
  miss.init(Vector(1.5f, 0.5f, 0), Vector(0, 0, 1), 0, 1e30);
  EXPECT_EQ(tree.intersect(miss, 3), 0);
}
