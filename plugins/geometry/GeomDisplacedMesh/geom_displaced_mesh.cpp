// GeomDisplacedMesh: parameter table, instances and the library's descriptor.
#include "plugins/geometry/GeomDisplacedMesh/geom_displaced_mesh.h"

#include "lumo/parameter_list.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

// Declares the user parameters, creates one instance per placement and derives the displacement
// settings that an instance requests when it compiles. The displacement values land in one record
// shared by all placements, while the mesh and use_globals are members of the plug-in itself.
// Instances keep a pointer to this object as their settings source, so it has to outlive their
// compiles.
void GeomDisplacedMesh::params(LumoSDK::Params<GeomDisplacedMesh> p) {
  using M = GeomDisplacedMesh;
  using D = DisplacementParams;
  LumoSDK::Params<D> r = p.in(&M::record);
  p.add("mesh", &M::mesh, LumoSDK::plugin(0), "The triangle mesh that will be displaced");
  r.add("displacement_tex_color", &D::colorTexture, "The displacement texture");
  r.add("displacement_tex_float", &D::floatTexture, "The displacement texture");
  // Under use_globals the amount is scaled, not replaced: 2 here with a global amount of 0.5
  // displaces by 1 in white areas.
  r.add("displacement_amount", &D::amount, 1.0f,
        "Determines the displacement amount for white areas in the displacement map; if use_globals is true this is "
        "multiplied by the global displacement amount option.");
  r.add("displacement_shift", &D::shift, 0.0f, "This constant value is added to the displacement map");
  p.add("use_globals", &M::useGlobals, true, "If true, the global displacement quality settings will be used.");
  r.add("view_dep", &D::viewDependent, 1,
        "If use_globals is false, this determines if view-dependent tesselation is used");
  r.add("edge_length", &D::edgeLength, 4.0f,
        "If use_globals is false, this determines the approximate edge length for the sub-triangles");
  r.add("max_subdivs", &D::maxSubdivs, 256,
        "If use_globals is false, this determines the maximum subdivisions for a triangle of the original mesh");
  r.add("keep_continuity", &D::keepContinuity, false,
        "If true, the plugin will attempt to keep the continuity of the displaced surface");
  // The default lies far below any realistic displacement, so nothing is clipped until the level
  // is raised.
  r.add("water_level", &D::waterLevel, -1e30f, "Geometry below this displacement level will be clipped away");
}

// The mesh plug-in is looked up here and not again at compile, so a later change of the parameter
// reaches only instances created afterwards. With no mesh parameter set the instance is still
// made, with a null mesh plug-in.
LumoStaticGeometry *GeomDisplacedMesh::newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                                   VolumetricInterface *volume, Table<LightInterface *> *lights,
                                                   const Transform *baseTransform, int objectID) {
  LumoPluginParameter *m = mesh.get();
  PluginBase *meshPlugin = m ? m->getObject(0, 0.0) : nullptr;
  // This object is passed twice, as the owning plug-in through its geometry source base and as the
  // settings source that compileGeometry calls back.
  return new DisplacedMeshInstance(meshPlugin, static_cast<LumoSDK::LumoStaticGeomSource *>(this), this, material, bsdf,
                                   renderID, volume, lights, baseTransform ? *baseTransform : Transform(1), objectID);
}

// Runs once per instance compile, so each placement caches the parameters anew. Without a
// parameter list the record and useGlobals are used as they stand.
DisplacementParams GeomDisplacedMesh::getDisplacementParams(LumoRenderer *renderer) {
  // use_globals is read after the caching, with the rest.
  if (LumoParameterList *list = getParameterList()) list->cacheParams(0.0);
  return deriveDisplacementParams(nullptr, record, useGlobals, renderer);
}

namespace {
struct GeomDisplacedMeshDesc : LumoSDK::TypeDesc<GeomDisplacedMesh> {
  GeomDisplacedMeshDesc() : TypeDesc("GeomDisplacedMesh", 0x7792B375u, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomDisplacedMesh", "Displaced mesh plugin for Lumo", GeomDisplacedMeshDesc);
} // namespace

} // namespace LUtils
