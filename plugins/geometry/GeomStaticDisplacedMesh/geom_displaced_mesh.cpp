// GeomDisplacedMesh: parameter table and the library's descriptor.
#include "plugins/geometry/GeomStaticDisplacedMesh/geom_displaced_mesh.h"

#include "plugins/sdk/lib_desc.h"

namespace LUtils {

// Declares the parameters of the displaced mesh source and registers its type. The mesh and the
// global-settings switch bind to the source itself, while the displacement parameters bind to the
// record inside it through a second view of the table.
void GeomDisplacedMesh::params(LumoSDK::Params<GeomDisplacedMesh> p) {
  using M = GeomDisplacedMesh;
  using D = DisplacementParams;
  // A pointer to an inherited member has the base class's type, so the cast restates it as a
  // member of this class.
  LumoSDK::Params<D> r = p.in(static_cast<D M::*>(&M::record));
  p.add("mesh", static_cast<LumoSDK::Param M::*>(&M::mesh), LumoSDK::plugin(0),
        "The triangle mesh that will be displaced");
  addDisplacementAmountParams(r);
  p.add("use_globals", static_cast<int M::*>(&M::useGlobals), true,
        "If true, the global displacement quality settings will be used.");
  addDisplacementQualityParams(r);
  addDisplacementContinuityParams(r);
}

namespace {
struct GeomDisplacedMeshDesc : LumoSDK::TypeDesc<GeomDisplacedMesh> {
  GeomDisplacedMeshDesc() : TypeDesc("GeomDisplacedMesh", 0x7792B375u, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomDisplacedMesh", "Displaced mesh plugin for Lumo", GeomDisplacedMeshDesc);
} // namespace

} // namespace LUtils
