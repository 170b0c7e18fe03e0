// MeshInstance: the render instance of a GeomStaticMesh placement, with the
// triangle generators that register its faces with the core's ray server and
// fill the hit records of their triangles.
#pragma once

#include "lumo/geometry/geometry_generator.h"
#include "plugins/geometry/base/base_mesh_shade.h"
#include "plugins/geometry/base/mesh_generators.h"

namespace LUtils {

class MeshInstance;
class RayServerInterface;
struct RayValues;

// What both generators of an instance are: the faces of a mesh sample under
// one generator tag and one tag per face, whose hit records fill completes.
// Made and deleted by the instance on the compile thread; the hit fills run
// on render threads, read only and allocate nothing.
class MeshGeomGen : public GeometryGenerator {
public:
  explicit MeshGeomGen(MeshInstance *instance) : ownerInstance(instance) {}

  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  int generatorIndex = -1;
  MeshInstance *ownerInstance;
  MeshInfo *meshData = nullptr;
  int firstPrimitive = 0;

protected:
  // Takes the generator's tag and one per face of meshData; the number of
  // faces to register (0 without a server).
  int takeTags(RayServerInterface *server);
  virtual int fill(const RayValues &ray, IntersectionData &hit) = 0;
};

// Sample 0's faces as static triangles in world space.
class StaticMeshGeomGen final : public MeshGeomGen {
public:
  explicit StaticMeshGeomGen(MeshInstance *instance);
  // Registers one triangle per face with valid vertices.
  void addTriangles(RayServerInterface *server);

  // The core's own record of a stored triangle with its base triangle
  // (every hit the core hands over) takes the generator's part without the
  // ray's values gathered first; any other record goes through fill.
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  BaseMeshShadeData<0> shadeData;
  BaseMeshShadeInstance<0> shadeInstance;

private:
  int fill(const RayValues &ray, IntersectionData &hit) override;
  // The shading normal at face's weights, in world space.
  Vector smoothNormal(int face, const Vector &bary) const;
};

// The faces of interval i as triangles moving from sample i (its vertices
// through transform i) to sample i + 1 (the next sample's vertices, indexed by
// sample i's faces, through transform i + 1).
class MovingMeshGeomGen final : public MeshGeomGen {
public:
  MovingMeshGeomGen(MeshInstance *instance, int interval);
  void addTriangles(RayServerInterface *server);

  MeshInfo *nextMeshData = nullptr;
  int interval;
  BaseMeshShadeData<1> shadeData;
  BaseMeshShadeInstance<1> shadeInstance;

private:
  int fill(const RayValues &ray, IntersectionData &hit) override;
};

// One static generator for one sample, count - 1 moving ones otherwise. The
// generators live from compileGeometry to clearGeometry; deleting a compiled
// instance clears it first.
class MeshInstance : public BaseMeshInstance, public MeshGenerators<StaticMeshGeomGen, MovingMeshGeomGen> {
public:
  MeshInstance(PluginBase *source, MaterialInterface *material, BSDFInterface *bsdf, int renderID,
               VolumetricInterface *volume, Table<LightInterface *> *lights, const Transform &baseTransform,
               int objectID);
  ~MeshInstance() override;

  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  int clearGeometry(LumoRenderer *renderer) override;
  // Static instances only; completes the record with the generator's shade
  // data and the face's primitive index (the primitive stays null).
  int invertMapping(const Vector *uvw, int channel, IntersectionData &hit, float tolerance) override;
};

} // namespace LUtils
