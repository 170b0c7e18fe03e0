// The mesh proxies' shade instances over primitives expanded by a recording
// registrar: the moving blend at the sample times, the velocity of the hit
// voxel primitive's own interval, and which forms negate back-side normals.
#include <gtest/gtest.h>

#include "plugins/geometry/base/meshproxy/mesh_file_instance.h"
#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"
#include "tests/plugins/geometry/base/meshvoxel/mesh_fixtures.h"

using namespace LUtils;

namespace {

// One voxel: the triangle (0,0,0) (1,0,0) (0,1,0) with per-vertex velocity
// (0.5, 0, 0), as a mesh file in memory.
struct MovingTriangleFile {
  meshtest::TestStream stream;
  DefMeshFile file;
  MovingTriangleFile() {
    meshtest::MemMesh mesh;
    MeshVoxel &v = mesh.add(meshtest::box(0, 0, 0, 1, 1, 0), MESH_VOXEL_RENDERABLE);
    const float verts[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float vel[9] = {0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0};
    const int32_t face[3] = {0, 1, 2};
    v.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, 3, verts);
    v.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, 1, face);
    v.addChannel(MESH_CHANNEL_ID_VELOCITIES, 0, MESH_CHANNEL_VERTEX, 12, 3, vel);
    EXPECT_EQ(mesh.writeMesh(&stream), 1);
    stream.seekSet(0);
    EXPECT_EQ(file.openStream(&stream), 1);
  }
};

Transform shifted(float x) { return Transform(Matrix(1), Vector(x, 0, -5)); }

// An instance compiled over the samples by hand (no renderer), its
// primitives expanded into the registrar.
struct ShadeRig {
  MovingTriangleFile f;
  MeshFileInstance inst{&f.file, nullptr, nullptr, nullptr, 0, nullptr, nullptr, Transform(1), 1.0f, 0};
  meshtest::RecordingRegistrar reg;

  ShadeRig(const std::vector<Transform> &tms, const std::vector<double> &times) {
    inst.BaseInstance::compileGeometry(nullptr, tms.data(), times.data(), int(tms.size()));
    inst.staticPrim.init(&f.file, tms[0], nullptr, &inst);
    inst.staticPrim.expand(&reg, 0);
    if (tms.size() > 1) {
      inst.movingPrim.init(&f.file, int(tms.size()), tms.data(), nullptr, &inst, 1.0f);
      inst.movingPrim.expand(&reg, 0);
      inst.source.moving = true;
    }
  }
  ~ShadeRig() {
    inst.staticPrim.collapse(&reg, 0);
    inst.movingPrim.collapse(&reg, 0);
  }
  // A context on the face at weights (1/3, 1/3, 1/3) of voxel primitive id.
  LumoContext context(int primitiveId, double time, int backSide) {
    LumoContext rc;
    rc.hit.primitiveIndex = primitiveId;
    rc.hit.faceIndex = 0;
    rc.hit.weights[0] = rc.hit.weights[1] = rc.hit.weights[2] = 1.0f / 3.0f;
    rc.rayTime = time;
    rc.backSide = backSide;
    rc.normal = rc.gnormal = Vector(0, 0, 1);
    return rc;
  }
};

} // namespace

TEST(MeshFileShade, MovingBlendGivesEachSampleAtItsTime) {
  ShadeRig rig({shifted(0), shifted(2)}, {0.0, 1.0});
  const int id = rig.inst.movingPrim.firstId;
  const struct {
    double time;
    float x;
  } cases[] = {{0.0, 0.0f}, {1.0, 2.0f}, {0.5, 1.0f}};
  for (const auto &c : cases) {
    Vector p;
    rig.inst.movingShade.objectToWorldPoint(p, rig.context(id, c.time, 0), Vector(0, 0, 0));
    EXPECT_NEAR(p.x, c.x, 1e-6) << c.time;
  }
  // The object point of the moving form is the primitive's own position.
  Vector o;
  rig.inst.movingShade.getObjectPoint(o, rig.context(id, 0.5, 0));
  EXPECT_NEAR(o.x, 1.0f / 3.0f, 1e-6);
  EXPECT_NEAR(o.y, 1.0f / 3.0f, 1e-6);
}

TEST(MeshFileShade, VelocityUsesTheHitIntervalsSamples) {
  // Placements at x = 0, 1, 3: interval 0 moves 2 per unit of time, interval 1 moves 4.
  ShadeRig rig({shifted(0), shifted(1), shifted(3)}, {0.0, 0.5, 1.0});
  const int v = rig.inst.movingPrim.numVoxels;
  const int late = rig.inst.movingPrim.firstId + 1 * v;
  Vector vel;
  rig.inst.movingShade.getVelocity(vel, rig.context(late, 0.75, 0));
  // (T2 (p + v dt) - T1 p) / dt with the vertices' own velocity 0.5.
  EXPECT_NEAR(vel.x, 4.0f + 0.5f, 1e-5);
  const int early = rig.inst.movingPrim.firstId;
  rig.inst.movingShade.getVelocity(vel, rig.context(early, 0.25, 0));
  EXPECT_NEAR(vel.x, 2.0f + 0.5f, 1e-5);
}

TEST(MeshFileShade, BackSideNegatesTheMovingFormOnly) {
  ShadeRig rig({shifted(0), shifted(1)}, {0.0, 1.0});
  for (int space : {0, 1}) {
    SCOPED_TRACE(space);
    Vector front, back;
    rig.inst.movingShade.getGeomNormal(front, rig.context(rig.inst.movingPrim.firstId, 0.5, 0), space);
    rig.inst.movingShade.getGeomNormal(back, rig.context(rig.inst.movingPrim.firstId, 0.5, 1), space);
    EXPECT_NEAR(front.z, 1.0f, 1e-6);
    EXPECT_NEAR(back.z, -1.0f, 1e-6);
    rig.inst.movingShade.getNormal(back, rig.context(rig.inst.movingPrim.firstId, 0.5, 1), space);
    EXPECT_NEAR(back.z, -1.0f, 1e-6);
    rig.inst.staticShade.getNormal(front, rig.context(rig.inst.staticPrim.firstId, 0.5, 0), space);
    rig.inst.staticShade.getNormal(back, rig.context(rig.inst.staticPrim.firstId, 0.5, 1), space);
    EXPECT_NEAR(front.z, 1.0f, 1e-6);
    EXPECT_NEAR(back.z, 1.0f, 1e-6) << "the static form keeps the context's normal";
    rig.inst.staticShade.getGeomNormal(back, rig.context(rig.inst.staticPrim.firstId, 0.5, 1), space);
    EXPECT_NEAR(back.z, 1.0f, 1e-6);
  }
}
