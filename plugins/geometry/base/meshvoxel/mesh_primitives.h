// The on-demand primitives of a voxelized mesh: one interface primitive for
// the whole mesh expands into a voxel primitive per geometry voxel, which
// expands into a tree primitive over the voxel's ray-tracing tree. Each level
// has a static form (one placement) and a moving form (one per time sample).
#pragma once

#include <cstdint>

#include "lumo/geometry/dynamic_primitive.h"
#include "lumo/geometry/intersection_data.h"
#include "plugins/geometry/base/meshvoxel/mesh_interface.h"
#include "utils/math/math.h"

namespace LUtils {

class StaticMeshInterfacePrimitive;
class StaticMeshVoxelPrimitive;
class MovingMeshInterfacePrimitive;
class MovingMeshVoxelPrimitive;
class ThreadManager;

// The generator above an interface primitive (the mesh render instance): it
// fills the hit records of hits on the mesh, given the hit voxel primitive.
// Called from any render thread; reads only.
class MeshPrimitiveOwner : public GeometryGenerator {
public:
  virtual int fillStaticHit(const RayHit &ray, StaticMeshVoxelPrimitive &voxel, IntersectionData &hit) = 0;
  virtual int fillMovingHit(const RayHit &ray, MovingMeshVoxelPrimitive &voxel, IntersectionData &hit) = 0;

protected:
  ~MeshPrimitiveOwner() = default;
};

// The loaded voxel's triangles in object space, intersected through the
// world-to-object transform of the placement.
class StaticMeshTreePrimitive final : public StaticPrimitive {
public:
  int intersect(RayHit &ray) override;
  void getBBox(StaticBox &box) override;
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override;

  StaticMeshVoxelPrimitive *voxelPrim = nullptr;
  StaticMeshInterfacePrimitive *iface = nullptr;
  Transform worldToObject{1};
};

// One geometry voxel: loaded and given its tree on expand, released on collapse.
class StaticMeshVoxelPrimitive final : public StaticPrimitive {
public:
  int isDynamic() override { return 1; }
  void getBBox(StaticBox &box) override { box = worldBox; }
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override;
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;
  // Normals in world space (the placement's normal matrix), not normalised.
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  Vector &getNormal(Vector &out, const RayHit &ray) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;
  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;

  // World-space normals of a face of a loaded voxel (this one's or one the
  // caller holds), not normalised.
  Vector geomNormalOf(const MeshVoxel &v, int face) const;
  Vector smoothNormalOf(const MeshVoxel &v, int face, const float w[3]) const;

  StaticMeshInterfacePrimitive *iface = nullptr;
  int voxelIndex = 0;
  StaticBox worldBox;
  StaticMeshTreePrimitive tree;
  int treeId = -1;
  MeshVoxel *voxel = nullptr;
};

// The whole mesh under one placement. Initialised by the render instance at
// compile time; expand and collapse run on render threads, one at a time.
class StaticMeshInterfacePrimitive final : public StaticPrimitive {
public:
  StaticMeshInterfacePrimitive() = default;
  ~StaticMeshInterfacePrimitive();
  StaticMeshInterfacePrimitive(const StaticMeshInterfacePrimitive &) = delete;
  StaticMeshInterfacePrimitive &operator=(const StaticMeshInterfacePrimitive &) = delete;

  void init(MeshInterface *mesh, const Transform &objectToWorld, ThreadManager *threadManager,
            MeshPrimitiveOwner *generator);

  int isDynamic() override { return 1; }
  int objectSize() override { return int(sizeof(*this)); }
  void getBBox(StaticBox &box) override { box = worldBox; }
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override;
  // The bytes of the whole voxel-primitive array, whatever the geometry voxels.
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  // Gives back every loaded voxel and frees the children without the
  // registrar: for a ray server that dropped its tree without collapsing.
  void releaseAll();
  // The world box of voxel i (empty for an empty voxel box).
  StaticBox voxelBox(int i) const;

  MeshInterface *mesh = nullptr;
  MeshPrimitiveOwner *generator = nullptr;
  Transform tm{1};
  Matrix nm{1};
  ThreadManager *threadManager = nullptr;
  int numVoxels = 0;
  int firstId = -1;
  StaticMeshVoxelPrimitive *voxels = nullptr;
  int numInUse = 0;
  uint64_t arrayBytes = 0;
  StaticBox worldBox;
};

// The moving forms: interval j of the interface primitive's samples.
class MovingMeshTreePrimitive final : public MovingPrimitive {
public:
  int intersect(RayHit &ray) override;
  void getBBox(MovingBox &box) override;
  void splitBBox(int dim, float value, MovingBox &left, MovingBox &right) override;

  MovingMeshVoxelPrimitive *voxelPrim = nullptr;
  MovingMeshInterfacePrimitive *iface = nullptr;
};

class MovingMeshVoxelPrimitive final : public MovingPrimitive {
public:
  int isDynamic() override { return 1; }
  void getBBox(MovingBox &box) override { box = movingBox; }
  void splitBBox(int dim, float value, MovingBox &left, MovingBox &right) override;
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  Vector &getNormal(Vector &out, const RayHit &ray) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;
  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;

  // The fraction of the ray time through this interval.
  float fractionAt(double time) const;
  // World-space normals at a ray time, blended over the interval.
  Vector geomNormalOf(const MeshVoxel &v, int face, double time) const;
  Vector smoothNormalOf(const MeshVoxel &v, int face, const float w[3], double time) const;

  MovingMeshInterfacePrimitive *iface = nullptr;
  int voxelIndex = 0;
  int interval = 0;
  MovingBox movingBox;
  MovingMeshTreePrimitive tree;
  int treeId = -1;
  MeshVoxel *voxel = nullptr;
};

class MovingMeshInterfacePrimitive final : public MovingPrimitive {
public:
  MovingMeshInterfacePrimitive() = default;
  ~MovingMeshInterfacePrimitive();
  MovingMeshInterfacePrimitive(const MovingMeshInterfacePrimitive &) = delete;
  MovingMeshInterfacePrimitive &operator=(const MovingMeshInterfacePrimitive &) = delete;

  // numSamples >= 2 transforms at times i / (numSamples - 1); m in [-1, 1]
  // scales the ray time given to the motion-blur trees.
  void init(MeshInterface *mesh, int numSamples, const Transform *objectToWorld, ThreadManager *threadManager,
            MeshPrimitiveOwner *generator, float velocityMultiplier);

  int isDynamic() override { return 1; }
  int objectSize() override { return int(sizeof(*this)); }
  void getBBox(MovingBox &box) override { box = movingBox; }
  void splitBBox(int dim, float value, MovingBox &left, MovingBox &right) override;
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  void releaseAll();
  MovingBox voxelBox(int i, int j) const;

  MeshInterface *mesh = nullptr;
  MeshPrimitiveOwner *generator = nullptr;
  int numSamples = 0;
  Transform *tm = nullptr;
  Transform *itm = nullptr;
  Matrix *nm = nullptr;
  float *times = nullptr;
  float multiplier = 1.0f;
  ThreadManager *threadManager = nullptr;
  int numVoxels = 0;
  int firstId = -1;
  MovingMeshVoxelPrimitive *voxels = nullptr;
  int numInUse = 0;
  uint64_t arrayBytes = 0;
  MovingBox movingBox;

private:
  void freeSamples();
};

} // namespace LUtils
