// GeomMeshFile: the geometry source of a mesh proxy, which opens its mesh
// file at render begin, picks the frame at every frame begin and renders it
// on demand through MeshFileInstance.
#pragma once

#include "plugins/geometry/base/meshvoxel/def_mesh_file.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/static_geom_source.h"

namespace LUtils {

// Render and frame begin and end run on the sequence thread while no ray is
// traced; instances made by newInstance must be deleted before render end.
class GeomMeshFile : public LumoSDK::LumoStaticGeomSource {
public:
  explicit GeomMeshFile(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}
  ~GeomMeshFile() override;
  GeomMeshFile(const GeomMeshFile &) = delete;
  GeomMeshFile &operator=(const GeomMeshFile &) = delete;
  static void params(LumoSDK::Params<GeomMeshFile> p);

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  void frameBegin(LumoRenderer *renderer) override;

  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override;
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

  DefMeshFile *meshFile = nullptr;
  float velocityMultiplier = 1.0f;

private:
  void closeMesh();

  char *file;
  float animSpeed;
  int animType;
  float animOffset;
};

} // namespace LUtils
