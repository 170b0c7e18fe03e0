// GeomStaticMesh: the triangle-mesh geometry source whose shape is given by
// its parameters, sharing its mesh data per time sample through EXT_MESH_INFO.
#pragma once

#include "plugins/geometry/base/def_mesh_info.h"
#include "plugins/geometry/base/primary_visibility.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/static_geom_source.h"
#include "utils/containers/table.h"

namespace LUtils {

// getMeshInfo and releaseMeshInfo run on the compile thread only and change
// the cache without a lock. Holders own themselves through their use count;
// the plug-in frees only the cache's storage.
class GeomStaticMesh : public LumoSDK::LumoStaticGeomSource,
                       public MeshInfoInterface,
                       public PrimaryVisibilityInterface {
public:
  explicit GeomStaticMesh(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}
  ~GeomStaticMesh() override = default;
  static void params(LumoSDK::Params<GeomStaticMesh> p);

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }

  // A MeshInstance over this mesh; a null base transform is the identity.
  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override;
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

  MeshInfo *getMeshInfo(double time) override;
  void releaseMeshInfo(MeshInfo *info) override;
  int getPrimaryVisibility() override { return primaryVisibility; }

private:
  // The mesh's lists and values, which each time sample's holder reads.
  LumoSDK::Param vertices, faces, normals, faceNormals, mapChannels, edgeVisibility, faceMtlIDs, smoothDerivs;
  LumoSDK::Param weldThreshold, referenceMesh;
  LumoSDK::Animated<Transform> referenceTransform;
  int primaryVisibility;
  Table<MeshInfoTime *> meshInfoCache{100};
};

} // namespace LUtils
