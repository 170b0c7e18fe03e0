// MeshInstance: the render instance of a GeomStaticMesh placement, with the
// triangle generators that register its faces with the core's ray server and
// fill the hit records of their triangles.
#pragma once

#include "lumo/geometry/geometry_generator.h"
#include "plugins/geometry/base/base_mesh_shade.h"

namespace LUtils {

class MeshInstance;
class RayServerInterface;
struct RayValues;

// Sample 0's faces as static triangles in world space. Made and deleted by
// its instance on the compile thread; the hit fills run on render threads,
// read only and allocate nothing.
class StaticMeshGeomGen final : public GeometryGenerator {
public:
  explicit StaticMeshGeomGen(MeshInstance *instance);
  // Registers one triangle per face with valid vertices.
  void addTriangles(RayServerInterface *server);

  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  int generatorIndex = -1;
  MeshInstance *ownerInstance;
  MeshInfo *meshData = nullptr;
  int firstPrimitive = 0;
  BaseMeshShadeData<0> shadeData;
  BaseMeshShadeInstance<0> shadeInstance;

private:
  int fill(const RayValues &ray, IntersectionData &hit);
};

// The faces of interval i as triangles moving from sample i (its vertices
// through transform i) to sample i + 1 (the next sample's vertices, indexed by
// sample i's faces, through transform i + 1).
class MovingMeshGeomGen final : public GeometryGenerator {
public:
  MovingMeshGeomGen(MeshInstance *instance, int interval);
  void addTriangles(RayServerInterface *server);

  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  int generatorIndex = -1;
  MeshInstance *ownerInstance;
  MeshInfo *meshData = nullptr;
  MeshInfo *nextMeshData = nullptr;
  int interval;
  int firstPrimitive = 0;
  BaseMeshShadeData<1> shadeData;
  BaseMeshShadeInstance<1> shadeInstance;

private:
  int fill(const RayValues &ray, IntersectionData &hit);
};

// One static generator for one sample, count - 1 moving ones otherwise. The
// generators live from compileGeometry to clearGeometry; deleting a compiled
// instance clears it first.
class MeshInstance : public BaseMeshInstance {
public:
  MeshInstance(PluginBase *source, MaterialInterface *material, BSDFInterface *bsdf, int renderID,
               VolumetricInterface *volume, Table<LightInterface *> *lights, const Transform &baseTransform,
               int objectID);
  ~MeshInstance() override;

  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times,
                       int count) override;
  int clearGeometry(LumoRenderer *renderer) override;
  // Static instances only; completes the record with the generator's shade
  // data and the face's primitive index (the primitive stays null).
  int invertMapping(const Vector *uvw, int channel, IntersectionData &hit, float tolerance) override;

  StaticMeshGeomGen *staticGenerator = nullptr;
  MovingMeshGeomGen **movingGenerators = nullptr;
  int numMovingGenerators = 0;

private:
  void deleteGenerators();
};

} // namespace LUtils
