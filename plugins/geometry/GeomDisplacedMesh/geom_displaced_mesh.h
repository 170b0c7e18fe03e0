// GeomDisplacedMesh: the geometry source that displaces the triangle mesh of
// another geometry plug-in along its normals by a colour or float texture.
#pragma once

#include "plugins/geometry/GeomDisplacedMesh/displaced_mesh_instance.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/static_geom_source.h"

namespace LUtils {

// Holds the parameters only; its instances build the displaced surface on
// demand. The parameters are cached when an instance compiles, not at frame
// begin. Compile thread only.
class GeomDisplacedMesh : public LumoSDK::LumoStaticGeomSource, public DisplacementSettingsSource {
public:
  explicit GeomDisplacedMesh(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}
  static void params(LumoSDK::Params<GeomDisplacedMesh> p);

  void frameBegin(LumoRenderer *) override {}

  // A DisplacedMeshInstance over the `mesh` plug-in; a null base transform is
  // the identity.
  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override;
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

  // The settings of one compile: the parameters cached at time 0, the global
  // displacement settings applied under use_globals, the bounds of the texture.
  DisplacementParams getDisplacementParams(LumoRenderer *renderer) override;

  DisplacementParams record;
  int useGlobals;
  LumoSDK::Param mesh;
};

} // namespace LUtils
