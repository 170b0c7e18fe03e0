// GeomStaticMesh instances through the core: triangles in the ray server
// against analytic ray-box answers, the hit records of static, mirrored and
// moving placements, invalid faces, and deleting compiled instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/src/raytrace/core_ray_server.h"
#include "lumo/geometry/ray_server_triangle.h"
#include "lumo/shading/shade_instance.h"
#include "plugins/geometry/base/def_mesh_info.h"
#include "tests/support/mesh_render_fixture.h"
#include "tests/support/recording_ray_server.h"
#include "utils/threads/thread_manager.h"

using namespace meshrender;

namespace {

// The analytic entry distance of a ray into the axis box centre +- 0.5, or -1.
double rayBox(const Vector &o, const Vector &d, const Vector &centre, double *margin) {
  double t0 = 0.0, t1 = 1e30;
  for (int a = 0; a < 3; a++) {
    const double lo = centre[a] - 0.5 - o[a], hi = centre[a] + 0.5 - o[a];
    if (d[a] == 0.0f) {
      if (lo > 0 || hi < 0) return -1.0;
      continue;
    }
    double n = lo / d[a], f = hi / d[a];
    if (n > f) std::swap(n, f);
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
  }
  if (t0 > t1) {
    *margin = t0 - t1;
    return -1.0;
  }
  *margin = t1 - t0;
  return t0;
}

Vector cornerOf(const Trace &t, int k) { return t.record.corner(k); }

} // namespace

TEST(MeshRender, UnitCubeMatchesTheAnalyticRayBoxAnswer) {
  MeshScene s;
  std::vector<Vector> verts;
  std::vector<int> faces;
  unitCube(verts, faces);
  Plugin *mesh = s.addMesh(verts, faces);
  const Vector centre(0.1f, -0.05f, -3.0f);
  s.addNode(mesh, {Transform(Matrix(1), centre)});
  ASSERT_EQ(s.begin(), 1);
  int hits = 0, misses = 0;
  for (int i = 0; i < 21; i++)
    for (int j = 0; j < 21; j++) {
      const Vector o(-1.0f + 0.1f * i + 0.013f, -1.0f + 0.1f * j + 0.007f, 0.0f);
      const Vector d(0.05f, -0.03f, -1.0f);
      double margin = 0.0;
      const double expect = rayBox(o, d, centre, &margin);
      if (margin < 1e-3) continue; // grazing an edge: either answer is right
      const Trace t = s.trace(o, d);
      if (expect < 0.0) {
        EXPECT_EQ(t.hit, 0) << i << " " << j;
        misses++;
        continue;
      }
      ASSERT_EQ(t.hit, 1) << i << " " << j;
      hits++;
      EXPECT_NEAR(t.distance, expect, 1e-4);
      const float *w = t.record.weights;
      const Vector p = cornerOf(t, 0) * w[0] + cornerOf(t, 1) * w[1] + cornerOf(t, 2) * w[2];
      const Vector q = o + d * float(expect);
      for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(p[a], t.record.point[a], 1e-5);
        EXPECT_NEAR(q[a], t.record.point[a], 1e-4);
      }
      // The record's face is the mesh face whose world corners the store holds.
      const int f = t.record.faceIndex;
      ASSERT_TRUE(f >= 0 && f < 12);
      for (int k = 0; k < 3; k++)
        for (int a = 0; a < 3; a++)
          EXPECT_NEAR(cornerOf(t, k)[a], verts[size_t(faces[size_t(3 * f + k)])][a] + centre[a], 1e-5);
      EXPECT_NE(t.record.shadeData, nullptr);
      EXPECT_NE(t.record.shadeInstance, nullptr);
      EXPECT_NE(t.record.lumoShadeData, nullptr);
      EXPECT_EQ(t.rc.backSide, 0) << "outward faces meet the ray head on";
    }
  EXPECT_GT(hits, 50);
  EXPECT_GT(misses, 50);
  s.end();
}

TEST(MeshRender, MirroredPlacementNegatesTheGeometricNormalOnly) {
  MeshScene s;
  std::vector<Vector> verts;
  std::vector<int> faces;
  unitCube(verts, faces);
  Plugin *mesh = s.addMesh(verts, faces);
  const Vector centre(0.0f, 0.0f, -3.0f);
  const Transform mirror(Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), centre);
  s.addNode(mesh, {mirror});
  ASSERT_EQ(s.begin(), 1);
  const Vector dirs[] = {Vector(0.02f, 0.03f, -1.0f), Vector(0.1f, 0.01f, -1.0f), Vector(-0.15f, 0.12f, -1.0f)};
  for (const Vector &d : dirs) {
    const Trace t = s.trace(Vector(0, 0, 0), d);
    ASSERT_EQ(t.hit, 1);
    const Vector e1 = cornerOf(t, 1) - cornerOf(t, 0), e2 = cornerOf(t, 2) - cornerOf(t, 0);
    const Vector stored = crossf(e1, e2);
    for (int a = 0; a < 3; a++) EXPECT_NEAR(t.record.gnormal[a], -stored[a], 1e-6);
    const Vector outward = t.record.point - centre;
    EXPECT_GT(dotf(t.record.normal, outward), 0.0f) << "the smooth normal is not negated again";
    EXPECT_GT(dotf(t.record.gnormal, outward), 0.0f);
  }
  s.end();
}

TEST(MeshRender, MovingGeneratorsFollowTheRealSampleTimes) {
  MeshScene s;
  std::vector<Vector> verts;
  std::vector<int> faces;
  unitCube(verts, faces);
  Plugin *mesh = s.addMesh(verts, faces);
  const Vector base(0.0f, 0.0f, -3.0f), D(0.4f, 0.2f, 0.0f);
  const std::vector<double> times = {0.0, 0.25, 1.0};
  std::vector<Transform> tms;
  for (double t : times) tms.push_back(Transform(Matrix(1), base + D * float(t)));
  s.addNode(mesh, tms, times);
  ASSERT_EQ(s.begin(), 1);

  // Time 0: exactly the start corners.
  const Trace t0 = s.trace(Vector(0.05f, 0.02f, 0.0f), Vector(0, 0, -1), 0.0f);
  ASSERT_EQ(t0.hit, 1);
  ASSERT_NE(t0.record.primitive, nullptr);
  EXPECT_EQ(t0.record.primitive->getPrimitiveType(), primitiveStoredMovingTriangle);
  const int f = t0.record.faceIndex;
  for (int k = 0; k < 3; k++) EXPECT_EQ(cornerOf(t0, k), verts[size_t(faces[size_t(3 * f + k)])] + base) << k;
  const auto *tri0 = static_cast<RayServerMovingTriangle *>(t0.record.primitive);
  EXPECT_EQ(tri0->t0, 0.0f);
  EXPECT_EQ(tri0->t1, 0.25f);

  // Velocity D in both intervals; the second generator's triangles run 0.25 to 1.
  for (float time : {0.1f, 0.6f}) {
    const Trace t = s.trace(Vector(0.05f, 0.02f, 0.0f), Vector(0, 0, -1), time);
    ASSERT_EQ(t.hit, 1) << time;
    const auto *tri = static_cast<RayServerMovingTriangle *>(t.record.primitive);
    EXPECT_EQ(tri->t0, time < 0.25f ? 0.0f : 0.25f);
    EXPECT_EQ(tri->t1, time < 0.25f ? 0.25f : 1.0f);
    auto *inst = static_cast<PluginBase *>(t.record.shadeInstance);
    ASSERT_NE(inst, nullptr);
    auto *osi = static_cast<LumoSDK::ObjectShadeInstance *>(inst->newInterface(EXT_OBJECT_SHADE_INSTANCE));
    ASSERT_NE(osi, nullptr);
    Vector v;
    osi->getVelocity(v, t.rc);
    for (int a = 0; a < 3; a++) EXPECT_NEAR(v[a], D[a], 1e-5) << time;
    // The record's corners lie where the cube is at the ray's time.
    const Vector at = base + D * time;
    for (int k = 0; k < 3; k++)
      for (int a = 0; a < 3; a++)
        EXPECT_NEAR(cornerOf(t, k)[a], verts[size_t(faces[size_t(3 * t.record.faceIndex + k)])][a] + at[a], 1e-5);
  }
  s.end();
}

TEST(MeshRender, FacesWithBadIndicesGetNoTriangle) {
  MeshScene s;
  // A quad at z = -2 as two triangles; the second names a vertex that does not exist.
  Plugin *mesh =
      s.addMesh({Vector(-1, -1, -2), Vector(1, -1, -2), Vector(1, 1, -2), Vector(-1, 1, -2)}, {0, 1, 2, 0, 2, 99});
  s.addNode(mesh);
  ASSERT_EQ(s.begin(), 1);
  const Trace good = s.trace(Vector(0.5f, -0.5f, 0), Vector(0, 0, -1));
  EXPECT_EQ(good.hit, 1);
  EXPECT_EQ(good.record.faceIndex, 0);
  EXPECT_EQ(s.trace(Vector(-0.5f, 0.5f, 0), Vector(0, 0, -1)).hit, 0);
  s.end();
  EXPECT_FALSE(s.warnings().empty());
}

TEST(MeshRender, DeletingACompiledInstanceClearsItFirst) {
  MeshScene s;
  std::vector<Vector> verts;
  std::vector<int> faces;
  unitCube(verts, faces);
  Plugin *mesh = s.addMesh(verts, faces);
  auto *src = static_cast<StaticGeomSourceInterface *>(mesh->newInterface(EXT_STATIC_GEOM_SOURCE));
  ASSERT_NE(src, nullptr);
  const Transform base(1);
  for (int samples : {1, 3}) {
    LumoStaticGeometry *inst = src->newInstance(nullptr, nullptr, 0, nullptr, nullptr, &base, 0);
    ASSERT_NE(inst, nullptr);
    const std::vector<Transform> tms(size_t(samples), Transform(1));
    const std::vector<double> times = samples == 1 ? std::vector<double>{0.0} : std::vector<double>{0.0, 0.5, 1.0};
    inst->compileGeometry(nullptr, tms.data(), times.data(), samples);
    // No clearGeometry: the generators and held mesh data go with the instance.
    src->deleteInstance(inst);
  }
  // The mesh's holders were all given back: a new one starts with one user.
  auto *info = static_cast<MeshInfoInterface *>(mesh->newInterface(EXT_MESH_INFO));
  MeshInfo *m = info->getMeshInfo(0.0);
  EXPECT_EQ(static_cast<MeshInfoTime *>(m)->useCount, 1);
  info->releaseMeshInfo(m);
}

TEST(MeshRender, BundleFillsMatchSingleRayFills) {
  // One sample (the static generator's fill of the core's record), one
  // mirrored in x (its geometric normal turned), two (the moving one's).
  const struct {
    int samples;
    float xScale;
  } cases[] = {{1, 1.0f}, {1, -1.0f}, {2, 1.0f}};
  for (const auto &c : cases) {
    const int samples = c.samples;
    MeshScene s;
    std::vector<Vector> verts;
    std::vector<int> faces;
    unitCube(verts, faces);
    Plugin *mesh = s.addMesh(verts, faces);
    const Matrix m(Vector(c.xScale, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
    std::vector<Transform> tms = {Transform(m, Vector(0, 0, -3))};
    std::vector<double> times = {0.0};
    if (samples == 2) {
      tms.push_back(Transform(Matrix(1), Vector(0.2f, 0, -3)));
      times.push_back(1.0);
    }
    s.addNode(mesh, tms, times);
    ASSERT_EQ(s.begin(), 1);
    const Trace t = s.trace(Vector(0.05f, 0.1f, 0), Vector(0.01f, -0.02f, -1), 0.4f);
    ASSERT_EQ(t.hit, 1);
    // The same ray as entry 1 of a two-ray bundle.
    Vector origin[2] = {Vector(9, 9, 9), Vector(0.05f, 0.1f, 0)};
    Vector direction[2] = {Vector(0, 0, 1), Vector(0.01f, -0.02f, -1)};
    double minDist[2] = {0, 0}, maxDist[2] = {1e18, 1e18}, hitDist[2] = {0, t.record.distance};
    float time[2] = {0.0f, 0.4f};
    GenericPrimitive *hitPrim[2] = {nullptr, t.record.primitive};
    float w0[2] = {0, t.record.weights[0]}, w1[2] = {0, t.record.weights[1]}, w2[2] = {0, t.record.weights[2]};
    int hitID[2] = {-1, t.record.primitiveIndex}, skipID[2] = {-1, -1}, faceIndex[2] = {-1, 0};
    uint64_t faceTag[2] = {0, t.ray.faceTag}, skipTag[2] = {~0ull, ~0ull};
    RayBundle b{2,       1,  0,  origin, direction, minDist, maxDist,   time,    hitDist,
                hitPrim, w0, w1, w2,     hitID,     skipID,  faceIndex, faceTag, skipTag};
    IntersectionData rec;
    ASSERT_NE(t.record.primitive, nullptr);
    t.record.primitive->fillHitBundle(b, rec);
    EXPECT_EQ(rec.faceIndex, t.record.faceIndex) << samples << " " << c.xScale;
    EXPECT_EQ(rec.primitiveIndex, t.record.primitiveIndex);
    EXPECT_EQ(rec.shadeData, t.record.shadeData);
    EXPECT_EQ(rec.shadeInstance, t.record.shadeInstance);
    EXPECT_EQ(rec.lumoShadeData, t.record.lumoShadeData);
    EXPECT_EQ(rec.volume, t.record.volume);
    for (int i = 0; i < 3; i++) EXPECT_EQ(rec.weights[i], t.record.weights[i]) << i;
    EXPECT_EQ(rec.distance, t.record.distance);
    EXPECT_EQ(rec.point, t.record.point);
    EXPECT_EQ(rec.normal, t.record.normal);
    EXPECT_EQ(rec.gnormal, t.record.gnormal);
    for (int i = 0; i < 9; i++) EXPECT_EQ(rec.baseTriangle[i], t.record.baseTriangle[i]) << i;
    s.end();
  }
}

namespace {

// Keeps the blocks that triangles arrive in as well as the triangles.
class BlockRecordingServer : public LumoTest::RecordingRayServer {
public:
  int addTriangles(GeometryGenerator *owner, int firstIndex, int count, const float *corners) override {
    blocks.push_back({firstIndex, count});
    return RecordingRayServer::addTriangles(owner, firstIndex, count, corners);
  }
  std::vector<std::pair<int, int>> blocks;
};

// A large grid mesh with bad faces spread over it (alone, in pairs, at the
// ends of blocks and windows), under a placement.
struct BadFaceGrid {
  std::vector<Vector> verts;
  std::vector<int> faces;
  std::vector<bool> bad;
  int numFaces = 0;
  Transform place{Matrix(Vector(0.6f, 0.8f, 0.0f), Vector(-0.8f, 0.6f, 0.0f), Vector(0.0f, 0.0f, 1.5f)),
                  Vector(0.3f, -1.7f, 2.1f)};

  BadFaceGrid() {
    constexpr int side = 320;
    for (int j = 0; j < side; j++)
      for (int i = 0; i < side; i++) verts.push_back(Vector(float(i) * 0.37f, float(j) * 0.21f, float((i * j) % 17)));
    for (int j = 0; j + 1 < side; j++) {
      for (int i = 0; i + 1 < side; i++) {
        const int a = j * side + i;
        for (int q : {a, a + 1, a + side, a + 1, a + side + 1, a + side}) faces.push_back(q);
      }
    }
    numFaces = int(faces.size()) / 3;
    bad.assign(size_t(numFaces), false);
    for (int f : {0, 4095, 4096, 4097, 65535, 65536, 70000, 70001, numFaces - 1}) bad[size_t(f)] = true;
    for (int f = 100000; f < numFaces; f += 3001) bad[size_t(f)] = true;
    for (int f = 0; f < numFaces; f++)
      if (bad[size_t(f)]) faces[size_t(3 * f + f % 3)] = int(verts.size()) + f;
  }
};

} // namespace

// Compiled on a thread manager's workers, a large mesh with bad faces spread
// over it (alone, in pairs, at the ends of blocks) hands the ray server the
// calls of the one-thread compile, every triangle's corners to the bit; and
// each triangle is its face's vertices through the placement, valid faces
// only, in face order.
TEST(MeshRender, CompilesOnWorkersEqualTheOneThreadCompile) {
  const BadFaceGrid grid;
  const std::vector<Vector> &verts = grid.verts;
  const std::vector<int> &faces = grid.faces;
  const std::vector<bool> &bad = grid.bad;
  const int numFaces = grid.numFaces;
  ASSERT_GT(numFaces, 3 * 65536);
  const Transform &place = grid.place;

  auto compileOn = [&](ThreadManager *tm, int threads, std::vector<std::pair<int, int>> &blocks) {
    MeshScene s;
    BlockRecordingServer server;
    s.sdata->rayServer = &server;
    s.sdata->threadManager = tm;
    s.sdata->threadCount = threads;
    s.addNode(s.addMesh(verts, faces), {place});
    EXPECT_EQ(s.begin(), 1);
    s.end();
    blocks = server.blocks;
    return server.tris;
  };
  std::vector<std::pair<int, int>> oneBlocks, manyBlocks;
  const std::vector<LumoTest::RecordingRayServer::Tri> one = compileOn(nullptr, 1, oneBlocks);
  int valid = 0;
  for (int f = 0; f < numFaces; f++) valid += !bad[size_t(f)];
  ASSERT_EQ(int(one.size()), valid);
  const int first = one.front().index - 1; // face 0 is bad
  int wrong = 0;
  size_t t = 0;
  for (int f = 0; f < numFaces; f++) {
    if (bad[size_t(f)]) continue;
    const LumoTest::RecordingRayServer::Tri &tri = one[t++];
    wrong += tri.index != first + f;
    for (int j = 0; j < 3; j++) {
      const Vector p = place * verts[size_t(faces[size_t(3 * f + j)])];
      wrong += std::memcmp(&tri.c[3 * j], &p.x, sizeof(float)) != 0 ||
               std::memcmp(&tri.c[3 * j + 1], &p.y, sizeof(float)) != 0 ||
               std::memcmp(&tri.c[3 * j + 2], &p.z, sizeof(float)) != 0;
    }
  }
  EXPECT_EQ(wrong, 0);
  for (const auto &b : oneBlocks) EXPECT_LE(b.second, 4096);

  ThreadManager *tm = newThreadManager();
  for (int threads : {2, 4, 8}) {
    const std::vector<LumoTest::RecordingRayServer::Tri> many = compileOn(tm, threads, manyBlocks);
    EXPECT_EQ(manyBlocks, oneBlocks) << threads;
    ASSERT_EQ(many.size(), one.size()) << threads;
    int differ = 0;
    for (size_t k = 0; k < one.size(); k++)
      differ += many[k].index != one[k].index || std::memcmp(many[k].c, one[k].c, sizeof one[k].c) != 0;
    EXPECT_EQ(differ, 0) << threads;
  }
  deleteThreadManager(tm);
}

namespace {

// The core's server with no in-place fill, so that meshes hand it copies.
class CopiedCoreServer : public CoreRayServer {
public:
  int addTrianglesFrom(GeometryGenerator *, int, int, const TriangleCornerSource &, ThreadManager *, int) override {
    return -1;
  }
};

// A built server's static triangles: the leaf blocks' bytes, then each
// lane's index and stored floats.
// The bytes go into a buffer sized once: a store of 200,000 triangles is
// some 20 MB, and growing it piece by piece would copy it over and over.
std::vector<unsigned char> storeBytes(const CoreRayServer &server) {
  const StaticTriangleSet &set = server.staticTriangles();
  size_t total = 0;
  for (size_t k = 0; k < set.blockCount(); k++) {
    total += sizeof(TriangleBlock);
    for (unsigned lane = 0; lane < 4; lane++)
      if (set.blocks()[k].id[lane] >= 0) total += sizeof(int) + 9 * sizeof(float);
  }
  std::vector<unsigned char> out(total);
  unsigned char *at = out.data();
  auto put = [&](const void *p, size_t n) {
    std::memcpy(at, p, n);
    at += n;
  };
  for (size_t k = 0; k < set.blockCount(); k++) {
    put(&set.blocks()[k], sizeof(TriangleBlock));
    for (unsigned lane = 0; lane < 4; lane++) {
      if (set.blocks()[k].id[lane] < 0) continue;
      const RayServerTriangle &t = *set.ownerRecord(uint32_t(k), lane);
      float base[9];
      t.baseTriangle(set.faceTagOf(uint32_t(k), lane), base);
      put(&set.blocks()[k].id[lane], sizeof(int));
      put(base, sizeof base);
    }
  }
  return out;
}

} // namespace

// The core's server fills the triangles of the mesh with bad faces in place
// on the compile's workers: the store it builds holds every valid face once,
// byte for byte the store of the compile that hands it copies, on one thread
// and on 2, 4 and 8.
TEST(MeshRender, FillsOnWorkersTheStoreOfTheCopiedCompile) {
  const BadFaceGrid grid;
  int valid = 0;
  for (int f = 0; f < grid.numFaces; f++) valid += !grid.bad[size_t(f)];
  auto compileOn = [&](CoreRayServer &server, ThreadManager *tm, int threads) {
    MeshScene s;
    s.sdata->rayServer = &server;
    s.sdata->threadManager = tm;
    s.sdata->threadCount = threads;
    s.addNode(s.addMesh(grid.verts, grid.faces), {grid.place});
    EXPECT_EQ(s.begin(), 1);
    EXPECT_EQ(server.staticTriangles().size(), size_t(valid)) << threads;
    std::vector<unsigned char> bytes = storeBytes(server);
    s.end();
    return bytes;
  };
  CopiedCoreServer copiedServer;
  const std::vector<unsigned char> copied = compileOn(copiedServer, nullptr, 1);
  ASSERT_FALSE(copied.empty());
  ThreadManager *tm = newThreadManager();
  for (int threads : {1, 2, 4, 8}) {
    CoreRayServer server;
    EXPECT_TRUE(compileOn(server, threads > 1 ? tm : nullptr, threads) == copied) << threads;
  }
  deleteThreadManager(tm);
}
