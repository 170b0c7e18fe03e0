// GeomSphere: a latitude-longitude sphere around the origin, rendered as the
// GeomStaticMesh it makes at render begin.
#include "plugins/geometry/base/primitive_geom_source.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

namespace {

// Supplies the two shape-specific steps of a primitive geometry source, building the triangles and
// deriving their mapping channel, from a radius and a subdivision count that the parameter table
// binds to the private fields.
class GeomSphereGeomSource : public PrimitiveGeomSource {
public:
  explicit GeomSphereGeomSource(LumoPluginDesc *desc) : PrimitiveGeomSource(desc, "GeomSphere") {}

  static void params(LumoSDK::Params<GeomSphereGeomSource> p) {
    p.add("radius", &GeomSphereGeomSource::radius, 1.0f, "Desired radius for the sphere");
    p.add("subdivs", &GeomSphereGeomSource::subdivs, 8, "Number of subdivisions when generating sphere triangle mesh");
  }

protected:
  bool buildMesh(PrimitiveMeshData &mesh) override { return mesh.buildSphere(radius, subdivs); }
  // The mapping is derived from the normals, so the vertex list goes unused here; the thread
  // manager and thread count are passed along for the work.
  void makeUVW(DefVectorListParam &, DefVectorListParam &normals, MapChannel &channel) override {
    makeSphereUVW(normals, channel, threadManager(), threadCount());
  }

private:
  float radius;
  int subdivs;
};

struct GeomSphereDesc : LumoSDK::TypeDesc<GeomSphereGeomSource> {
  GeomSphereDesc() : TypeDesc("GeomSphere", 0x2EC72E3B9Full, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomSphere", "Geometry for a simple sphere", GeomSphereDesc);

} // namespace

} // namespace LUtils
