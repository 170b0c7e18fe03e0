// GeomStaticSmoothedMesh: parameter table and the library's descriptor.
#include "plugins/geometry/GeomStaticSmoothedMesh/geom_static_smoothed_mesh.h"

#include "plugins/sdk/lib_desc.h"

namespace LUtils {

// Binds the plug-in's parameters to its members and describes the type to the library loader. The
// displacement settings come from shared helpers, which register through a view of the embedded
// record, while mesh and use_globals are bound directly.
void GeomStaticSmoothedMesh::params(LumoSDK::Params<GeomStaticSmoothedMesh> p) {
  using M = GeomStaticSmoothedMesh;
  using D = DisplacementParams;
  // The record member is inherited, so its member pointer has the base class's type and is cast to
  // one of M before p.in takes it.
  LumoSDK::Params<D> r = p.in(static_cast<D M::*>(&M::record));
  p.add("mesh", static_cast<LumoSDK::Param M::*>(&M::mesh), LumoSDK::plugin(0),
        "The triangle mesh that will be displaced");
  addDisplacementAmountParams(r);
  addDisplacementContinuityParams(r);
  p.add("use_globals", static_cast<int M::*>(&M::useGlobals), true,
        "If true, the global displacement quality settings will be used.");
  addDisplacementQualityParams(r);
}

namespace {
struct GeomStaticSmoothedMeshDesc : LumoSDK::TypeDesc<GeomStaticSmoothedMesh> {
  GeomStaticSmoothedMeshDesc()
      : TypeDesc("GeomStaticSmoothedMesh", 0x7782FA11u, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomStaticSmoothedMesh", "Static smoothed mesh plugin for Lumo", GeomStaticSmoothedMeshDesc);
} // namespace

} // namespace LUtils
