// GeomStaticSmoothedMesh: the geometry source that renders the triangle mesh
// of another geometry plug-in as its smooth subdivision surface, optionally
// displaced along the surface's normals by a colour or float texture.
#pragma once

#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_instance.h"
#include "plugins/sdk/params.h"
#include "plugins/sdk/static_geom_source.h"

namespace LUtils {

// Holds the parameters only; its instances build the smoothed surface on
// demand. The parameters are cached when an instance compiles, not at frame
// begin. water_level is kept for the scene data's sake and changes nothing.
// Compile thread only.
class GeomStaticSmoothedMesh : public LumoSDK::LumoStaticGeomSource, public DisplacementSettingsSource {
public:
  explicit GeomStaticSmoothedMesh(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}
  static void params(LumoSDK::Params<GeomStaticSmoothedMesh> p);

  void frameBegin(LumoRenderer *) override {}

  // A SmoothedMeshInstance over the `mesh` plug-in; a null base transform is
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
