// MeshFileInstance: the render instance of a voxelized mesh placement. It
// hands the core one on-demand primitive for the whole mesh and fills the
// hit records of the mesh's faces.
#pragma once

#include "plugins/geometry/base/meshproxy/mesh_file_shade.h"
#include "plugins/geometry/base/meshvoxel/mesh_primitives.h"
#include "plugins/sdk/base_instance.h"

namespace LUtils {

// The mesh belongs to the geometry source and outlives the instance's
// frames. compileGeometry and clearGeometry run on the compile thread; the
// hit fills on render threads, reading only.
class MeshFileInstance : public LumoSDK::BaseInstance, public MeshPrimitiveOwner {
public:
  MeshFileInstance(MeshInterface *mesh, PluginBase *source, MaterialInterface *material, BSDFInterface *bsdf,
                   int renderID, VolumetricInterface *volume, Table<LightInterface *> *lights,
                   const Transform &reference, float velocityMultiplier, int objectID);

  // Moving when motion blur is on and there are two samples, or one sample
  // of a mesh with at least two frames (the one transform is then doubled).
  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;

  int fillStaticHit(const RayHit &ray, StaticMeshVoxelPrimitive &voxel, IntersectionData &hit) override;
  int fillMovingHit(const RayHit &ray, MovingMeshVoxelPrimitive &voxel, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  // The clamped velocity multiplier of the last moving compile.
  float clampedMultiplier() const { return multiplier; }
  bool isMoving() const { return source.moving; }
  int reverseNormals = 0;

  MeshHitSource source;
  MeshFileShadeData shadeData;
  MeshFileShadeInstance<0> staticShade;
  MeshFileShadeInstance<1> movingShade;
  StaticMeshInterfacePrimitive staticPrim;
  MovingMeshInterfacePrimitive movingPrim;

private:
  // The record's parts common to both forms.
  void fillCommon(const RayHit &ray, int voxelPrimId, int voxelIndex, LumoSDK::LumoShadeInstance *shade,
                  IntersectionData &hit);
  float multiplier = 1.0f;
};

} // namespace LUtils
