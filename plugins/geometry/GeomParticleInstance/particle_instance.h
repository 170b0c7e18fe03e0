// ParticleInstance: the render instance of a particle system, and the
// generators that register every particle's copy of the template with the
// core's ray server and fill the hit records of its triangles.
#pragma once

#include "lumo/geometry/geometry_generator.h"
#include "plugins/geometry/GeomParticleInstance/particle_shade_instance.h"
#include "plugins/geometry/base/base_mesh_shade.h"
#include "plugins/geometry/base/mesh_generators.h"

namespace LUtils {

class ParticleInstance;
class RayServerInterface;
struct RayValues;

// What both generators are: the particles of one sample or interval under one
// generator tag, particle k's face f under firstPrimitive + (k - 1) n + f
// with n the template's face count. Made and deleted by the instance on the
// compile thread; the hit fills run on render threads, read only and
// allocate nothing.
class ParticleGeomGen : public GeometryGenerator {
public:
  explicit ParticleGeomGen(ParticleInstance *instance) : ownerInstance(instance) {}

  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  int generatorIndex = -1;
  ParticleInstance *ownerInstance;
  MeshInfo *meshData = nullptr;
  int firstPrimitive = 0;

protected:
  // Takes the generator's tag and (particles) n consecutive tags: the first,
  // or -1 when there is nothing to register (no server, no face, no particle,
  // or more triangles than tags).
  int takeTags(RayServerInterface *server, int particles);
  // The record's particle and face from its primitive index, and the ray part.
  void fillParticleHit(const RayValues &r, IntersectionData &hit);
  virtual int fill(const RayValues &r, IntersectionData &hit) = 0;
};

// Every particle of sample 0 as static triangles.
class StaticParticleGeomGen final : public ParticleGeomGen {
public:
  explicit StaticParticleGeomGen(ParticleInstance *instance);
  void addTriangles(RayServerInterface *server);

  BaseMeshShadeData<0> shadeData;
  ParticleShadeInstance<0> shadeInstance;

private:
  int fill(const RayValues &r, IntersectionData &hit) override;
};

// The particles found at both samples of interval i (matched by id; each
// sample's ids in increasing order) as triangles moving from one to the other.
class MovingParticleGeomGen final : public ParticleGeomGen {
public:
  MovingParticleGeomGen(ParticleInstance *instance, int interval);
  void addTriangles(RayServerInterface *server);

  MeshInfo *nextMeshData = nullptr;
  int interval;
  BaseMeshShadeData<1> shadeData;
  ParticleShadeInstance<1> shadeInstance;

private:
  int fill(const RayValues &r, IntersectionData &hit) override;
};

// One static generator for one sample, count - 1 moving ones otherwise; none
// without template mesh data. The generators live from compileGeometry to
// clearGeometry; deleting a compiled instance clears it first.
class ParticleInstance : public BaseMeshInstance, public MeshGenerators<StaticParticleGeomGen, MovingParticleGeomGen> {
public:
  ParticleInstance(GeomParticleSystem *system, MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                   VolumetricInterface *volume, Table<LightInterface *> *lights, const Transform &baseTransform,
                   int objectID);
  ~ParticleInstance() override;

  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  int clearGeometry(LumoRenderer *renderer) override;

  GeomParticleSystem *particleSystem;
};

} // namespace LUtils
