// MeshFileShadeData and MeshFileShadeInstance<k>: what a hit on a voxelized
// mesh answers the shading (face information, mapping frames, object points,
// velocity and normals), read from the hit voxel. MeshHitSource: where they
// find the mesh and the hit voxel.
#pragma once

#include <cstdint>

#include "plugins/geometry/base/meshvoxel/mesh_primitives.h"
#include "plugins/sdk/base_shade_data.h"
#include "plugins/sdk/base_shade_instance.h"

namespace LUtils {

// The voxel and motion interval a hit record names: the record's primitive
// index is the id of the hit voxel primitive, first id + i + j * V.
struct MeshHitVoxel {
  int voxel;
  int interval;
};

// Owned by the render instance; the shade objects only read it.
struct MeshHitSource {
  MeshInterface *mesh = nullptr;
  float velocityMultiplier = 1.0f;
  StaticMeshInterfacePrimitive *staticPrim = nullptr;
  MovingMeshInterfacePrimitive *movingPrim = nullptr;
  // Which of the two the last compile registered.
  bool moving = false;

  // False for a record that names no voxel of the current expansion.
  bool locate(int primitiveIndex, MeshHitVoxel &out) const;
};

// A voxel held for one shading query through the mesh's use counts, so
// that a collapse on another thread cannot free it meanwhile.
class HeldMeshVoxel {
public:
  HeldMeshVoxel(MeshInterface *mesh, int index);
  ~HeldMeshVoxel();
  HeldMeshVoxel(const HeldMeshVoxel &) = delete;
  HeldMeshVoxel &operator=(const HeldMeshVoxel &) = delete;
  const MeshVoxel *get() const { return voxel; }

private:
  MeshInterface *mesh;
  MeshVoxel *voxel = nullptr;
};

// Shared by the static and the moving shade instance of a render instance;
// called from render threads between compile and clear, without locks.
class MeshFileShadeData : public LumoSDK::BaseShadeData,
                          public LumoSDK::MappedSurface,
                          public LumoSDK::SurfaceInfoInterface {
public:
  MeshFileShadeData(LumoSDK::BaseInstance *instance, const MeshHitSource *source)
      : LumoSDK::BaseShadeData(instance), source(source) {}

  PluginInterface *newInterface(uint64_t id) override;
  // The world-to-uvw frame of mapping channel `channel` at the hit, with the
  // hit's uvw as offset; the identity with zero offset without the channel.
  Transform &getMapping(Transform &out, const LumoContext &rc, int channel) override;
  // The third and the first integer of the face's information entry; 0
  // without one.
  int getSurfaceMtlID(const LumoContext &rc) override;
  int getSurfaceTag(const LumoContext &rc) override;

  const MeshHitSource *source;

private:
  int faceInfo(const LumoContext &rc, int which);
};

// k = 0: the static placement; k = 1: the moving one, whose positions and
// normals come from the hit voxel primitive's interval.
template <int k> class MeshFileShadeInstance : public LumoSDK::BaseShadeInstance<k> {
public:
  MeshFileShadeInstance(LumoSDK::BaseInstance *instance, const MeshHitSource *source)
      : LumoSDK::BaseShadeInstance<k>(0, instance), source(source) {}

  Vector &getObjectPoint(Vector &out, const LumoContext &rc) override;
  Vector &getVelocity(Vector &out, const LumoContext &rc) override;
  Vector &getPoint(Vector &out, const LumoContext &rc, int space) override;
  Vector &getDirection(Vector &out, const LumoContext &rc, int space) override;
  Vector &getNormal(Vector &out, const LumoContext &rc, int space) override;
  Vector &getGeomNormal(Vector &out, const LumoContext &rc, int space) override;

  const MeshHitSource *source;

private:
  Vector placedNormal(const LumoContext &rc, const Vector &objectNormal, int space) const;
};

extern template class MeshFileShadeInstance<0>;
extern template class MeshFileShadeInstance<1>;

} // namespace LUtils
