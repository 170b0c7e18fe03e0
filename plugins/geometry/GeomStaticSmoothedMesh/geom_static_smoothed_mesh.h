// GeomStaticSmoothedMesh: the geometry source that renders the triangle mesh
// of another geometry plug-in as its smooth subdivision surface, optionally
// displaced along the surface's normals by a colour or float texture.
#pragma once

#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_instance.h"
#include "plugins/geometry/base/displacement/displacing_geom_source.h"

namespace LUtils {

// water_level is kept for the scene data's sake and changes nothing here.
class GeomStaticSmoothedMesh : public DisplacingGeomSource<SmoothedMeshInstance> {
public:
  using DisplacingGeomSource::DisplacingGeomSource;
  static void params(LumoSDK::Params<GeomStaticSmoothedMesh> p);
};

} // namespace LUtils
