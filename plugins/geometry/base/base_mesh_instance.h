// BaseMeshInstance: the render-instance base of the triangle meshes. It takes
// the mesh data of every transform sample from a mesh source, pairs samples
// for motion blur, holds the reference mesh and answers EXT_INVERT_MAPPING.
#pragma once

#include <cstdint>

#include "plugins/geometry/base/mesh_info.h"
#include "plugins/sdk/base_instance.h"

namespace LUtils {

struct IntersectionData;

// EXT_INVERT_MAPPING: the surface point whose mapping coordinates in a
// channel equal given ones. Any render thread between compile and clear.
class InvertMappingInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_INVERT_MAPPING; }
  const char *getInterfaceName() override { return "EXT_INVERT_MAPPING"; }
  // 1 with the record filled when a face of the channel holds uvw; else 0
  // with the record's first seven fields (primitive to primitive index) zero.
  virtual int invertMapping(const Vector *uvw, int channel, IntersectionData &hit, float tolerance) = 0;
};

// The first seven fields of a hit record to zero.
void clearHitHead(IntersectionData &hit);

// The mesh data of sample i is held (its use count taken) from compileGeometry
// to clearGeometry; the next and first tables alias entries of sampleMeshes.
// Compile, clear and destruction run on the compile thread; render threads
// only read between compile and clear.
class BaseMeshInstance : public LumoSDK::BaseInstance, public InvertMappingInterface {
public:
  BaseMeshInstance(PluginBase *meshSourcePlugin, PluginBase *owner, MaterialInterface *material, BSDFInterface *bsdf,
                   int renderID, VolumetricInterface *volume, Table<LightInterface *> *lights,
                   const Transform &baseTransform, int objectID);
  ~BaseMeshInstance() override;

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return static_cast<LumoSDK::BaseInstance *>(this); }

  // Nothing at all without a mesh source. Equal first and last sample times
  // compile as the first sample alone.
  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  int clearGeometry(LumoRenderer *renderer) override;
  int invertMapping(const Vector *uvw, int channel, IntersectionData &hit, float tolerance) override;

  // The mesh data of sample i, of the sample following it when the two share
  // vertex and face counts, and of sample 0 when they do.
  MeshInfo *sampleMesh(int i) const { return sampleMeshes ? sampleMeshes[i] : nullptr; }
  MeshInfo *nextSampleMesh(int i) const { return nextSampleMeshes ? nextSampleMeshes[i] : nullptr; }
  MeshInfo *firstSampleMesh(int i) const { return firstSampleMeshes ? firstSampleMeshes[i] : nullptr; }
  // The render's thread manager and thread count from compileGeometry to
  // clearGeometry (null and 1 without a manager), for the compile steps over
  // faces that run on its workers.
  ThreadManager *compileThreads() const { return threads; }
  int compileThreadCount() const { return threadsUsed; }

  MeshInfo **sampleMeshes = nullptr;
  MeshInfo **nextSampleMeshes = nullptr;
  MeshInfo **firstSampleMeshes = nullptr;
  MeshInfoInterface *meshSource = nullptr;
  MeshInfo *referenceMesh = nullptr;
  MeshInfoInterface *referenceSource = nullptr;
  Transform referenceTransform{1};

private:
  void releaseMeshes();
  // The count that the mesh tables were made for.
  int meshCount = 0;
  ThreadManager *threads = nullptr;
  int threadsUsed = 1;
};

} // namespace LUtils
