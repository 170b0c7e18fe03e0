// GeomDisplacedMesh: the geometry source that displaces the triangle mesh of
// another geometry plug-in along its normals by a colour or float texture.
#pragma once

#include "plugins/geometry/GeomStaticDisplacedMesh/displaced_mesh_instance.h"
#include "plugins/geometry/base/displacement/displacing_geom_source.h"

namespace LUtils {

class GeomDisplacedMesh : public DisplacingGeomSource<DisplacedMeshInstance> {
public:
  using DisplacingGeomSource::DisplacingGeomSource;
  static void params(LumoSDK::Params<GeomDisplacedMesh> p);
};

} // namespace LUtils
