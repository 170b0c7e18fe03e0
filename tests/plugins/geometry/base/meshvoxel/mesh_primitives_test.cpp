// The mesh voxel primitives against a recording registrar: ids reserved once
// and reused, the byte figures of expand and collapse, voxels without
// geometry, the moving ids per interval, tree intersection in object space,
// and the normal rules (cofactors, mirrors, the winding flag, channel 5).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"
#include "plugins/geometry/base/meshvoxel/mesh_primitive_math.h"
#include "plugins/geometry/base/meshvoxel/mesh_primitives.h"
#include "tests/plugins/geometry/base/meshvoxel/mesh_fixtures.h"

using namespace meshtest;

namespace {

struct NullOwner : MeshPrimitiveOwner {
  int fillStaticHit(const RayHit &, StaticMeshVoxelPrimitive &, IntersectionData &) override { return 1; }
  int fillMovingHit(const RayHit &, MovingMeshVoxelPrimitive &, IntersectionData &) override { return 1; }
};

// Two triangles of the plane z = 0 over [0, 1]^2 as one voxel.
void addSquare(MeshVoxel &v, bool reversed) {
  const float verts[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const int32_t faces[6] = {0, 1, 2, 0, 2, 3};
  v.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, 4, verts);
  v.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, 2, faces);
  if (reversed) {
    const int32_t info[6] = {0, 0, 0, 0, 1, 0};
    v.addChannel(MESH_CHANNEL_ID_VOXEL_INFO, 0, 0, 4, 6, info);
  }
}

// A mesh file of voxels: geometry squares, and (flags 0) empty entries.
struct SquareFile {
  TestStream stream;
  DefMeshFile file;
  explicit SquareFile(const std::vector<int> &flags) {
    MemMesh mesh;
    for (size_t i = 0; i < flags.size(); i++) {
      MeshVoxel &v = mesh.add(box(0, 0, 0, 1, 1, 0), flags[i]);
      addSquare(v, false);
    }
    EXPECT_EQ(mesh.writeMesh(&stream), 1);
    stream.seekSet(0);
    EXPECT_EQ(file.openStream(&stream), 1);
  }
};

} // namespace

TEST(MeshPrimitives, StaticIdsAreReservedOnceAndTheLedgersBalance) {
  SquareFile f({1, 0, 1});
  NullOwner owner;
  StaticMeshInterfacePrimitive prim;
  prim.init(&f.file, Transform(Matrix(1), Vector(0, 0, -2)), nullptr, &owner);
  meshtest::RecordingRegistrar reg;
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    const unsigned taken = prim.expand(&reg, 0);
    EXPECT_EQ(taken, 3 * sizeof(StaticMeshVoxelPrimitive)) << "the whole array, geometry voxels or not";
    EXPECT_EQ(reg.reservations, 1);
    EXPECT_EQ(prim.firstId, 100);
    ASSERT_EQ(prim.numInUse, 2);
    EXPECT_EQ(prim.voxels[0].id, 100);
    EXPECT_EQ(prim.voxels[1].id, 102);
    StaticMeshVoxelPrimitive &v = prim.voxels[1];
    const unsigned loaded = v.expand(&reg, 0);
    EXPECT_GT(loaded, 0u);
    const int treeId = v.treeId;
    EXPECT_GE(treeId, 103);
    // The tree answers in world space through the placement.
    RayHit ray;
    ray.init(Vector(0.25f, 0.5f, 1.0f), Vector(0, 0, -1), 0.0, 1e18);
    ASSERT_EQ(v.tree.intersect(ray), 1);
    EXPECT_NEAR(ray.hitDist, 3.0, 1e-6);
    EXPECT_EQ(ray.hitPrim, &v.tree);
    EXPECT_EQ(ray.faceTag, makeFaceTag(treeId, ray.faceIndex));
    Vector n;
    v.getGeomNormal(n, ray);
    EXPECT_GT(n.z, 0.0f);
    // The ray's hit so far ends the search.
    RayHit nearer;
    nearer.init(Vector(0.25f, 0.5f, 1.0f), Vector(0, 0, -1), 0.0, 1e18);
    nearer.hitDist = 2.5;
    EXPECT_EQ(v.tree.intersect(nearer), 0);
    EXPECT_EQ(v.collapse(&reg, 0), loaded) << "a collapse gives back what its expand took";
    EXPECT_EQ(v.expand(&reg, 0), loaded);
    EXPECT_EQ(v.treeId, treeId) << "the tree keeps its id across collapses";
    v.collapse(&reg, 0);
    EXPECT_EQ(prim.collapse(&reg, 0), taken);
    EXPECT_TRUE(reg.live.empty());
  }
}

TEST(MeshPrimitives, MeshWithoutGeometryVoxelsExpandsIntoNothingButReportsTheArray) {
  SquareFile f({0, 0});
  NullOwner owner;
  StaticMeshInterfacePrimitive prim;
  prim.init(&f.file, Transform(1), nullptr, &owner);
  StaticBox b;
  prim.getBBox(b);
  EXPECT_TRUE(b.isEmpty());
  meshtest::RecordingRegistrar reg;
  EXPECT_EQ(prim.expand(&reg, 0), 2 * sizeof(StaticMeshVoxelPrimitive));
  EXPECT_EQ(prim.numInUse, 0);
  EXPECT_TRUE(reg.added.empty());
  EXPECT_EQ(prim.collapse(&reg, 0), 2 * sizeof(StaticMeshVoxelPrimitive));
}

TEST(MeshPrimitives, MovingVoxelsAreRegisteredPerIntervalAndRefuseOtherTimes) {
  SquareFile f({1, 1});
  NullOwner owner;
  const Transform tms[3] = {Transform(Matrix(1), Vector(0, 0, -2)), Transform(Matrix(1), Vector(1, 0, -2)),
                            Transform(Matrix(1), Vector(2, 0, -2))};
  MovingMeshInterfacePrimitive prim;
  prim.init(&f.file, 3, tms, nullptr, &owner, 1.0f);
  meshtest::RecordingRegistrar reg;
  const unsigned taken = prim.expand(&reg, 0);
  EXPECT_EQ(taken, 4 * sizeof(MovingMeshVoxelPrimitive));
  ASSERT_EQ(prim.numInUse, 4);
  // first + i + j * V with V = 2.
  EXPECT_EQ(reg.added, (std::vector<int>{100, 102, 101, 103}));
  MovingMeshVoxelPrimitive &late = prim.voxels[1]; // voxel 0, interval 1
  EXPECT_EQ(late.interval, 1);
  EXPECT_FLOAT_EQ(late.movingBox.t0, 0.5f);
  EXPECT_FLOAT_EQ(late.movingBox.t1, 1.0f);
  ASSERT_GT(late.expand(&reg, 0), 0u);
  RayHit early;
  early.init(Vector(0.5f, 0.5f, 1.0f), Vector(0, 0, -1), 0.0, 1e18, 0.25f);
  EXPECT_EQ(late.tree.intersect(early), 0) << "time 0.25 lies outside interval 1";
  RayHit inside;
  // At time 0.75 the square spans x in [1.5, 2.5].
  inside.init(Vector(2.0f, 0.5f, 1.0f), Vector(0, 0, -1), 0.0, 1e18, 0.75f);
  EXPECT_EQ(late.tree.intersect(inside), 1);
  late.collapse(&reg, 0);
  EXPECT_EQ(prim.collapse(&reg, 0), taken);
}

TEST(MeshPrimitives, NormalRulesOfThePlacementAndTheVoxel) {
  MeshVoxel plain, reversed;
  addSquare(plain, false);
  addSquare(reversed, true);
  EXPECT_GT(meshFaceNormal(plain, 0).z, 0.0f);
  EXPECT_LT(meshFaceNormal(reversed, 0).z, 0.0f);
  // Faces outside the channel or naming missing vertices have no normal.
  EXPECT_EQ(meshFaceNormal(plain, 2).length(), 0.0f);
  EXPECT_EQ(meshFaceNormal(plain, -1).length(), 0.0f);
  // Normals without channel 5 are indexed by the geometry faces.
  const float normals[12] = {0, 0, 2, 0, 0, 4, 0, 0, 6, 0, 0, 8};
  plain.addChannel(MESH_CHANNEL_ID_NORMALS, 5, MESH_CHANNEL_VERTEX, 12, 4, normals);
  const float w[3] = {0.5f, 0.25f, 0.25f};
  EXPECT_FLOAT_EQ(meshSmoothNormal(plain, 1, w).z, 0.5f * 2 + 0.25f * 6 + 0.25f * 8) << "blended, not normalised";
  // Scaled placement: cofactors, not normalised; a mirror is negated.
  const Matrix scale(Vector(2, 0, 0), Vector(0, 3, 0), Vector(0, 0, 4));
  const Matrix n = meshCofactors(scale);
  EXPECT_FLOAT_EQ(n.f[2].z, 6.0f);
  EXPECT_FLOAT_EQ(n.f[0].x, 12.0f);
  NullOwner owner;
  SquareFile f({1});
  StaticMeshInterfacePrimitive mirrored;
  mirrored.init(&f.file, Transform(Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Vector(0, 0, 0)),
                nullptr, &owner);
  // |det| M^-T of the mirror keeps the normal +z.
  EXPECT_GT((mirrored.nm * Vector(0, 0, 1)).z, 0.0f);
  const Transform t(scale, Vector(1, 2, 3));
  const Transform inv = meshInverse(t);
  const Vector p = inv * (t * Vector(0.3f, -0.7f, 1.1f));
  EXPECT_NEAR(p.x, 0.3f, 1e-6);
  EXPECT_NEAR(p.y, -0.7f, 1e-6);
  EXPECT_NEAR(p.z, 1.1f, 1e-6);
}
