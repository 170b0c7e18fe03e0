// GeomSphere: a latitude-longitude sphere around the origin, rendered as the
// GeomStaticMesh it makes at render begin.
#include "plugins/geometry/base/primitive_geom_source.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

namespace {

class GeomSphereParams : public LumoParameterListDesc {
public:
  GeomSphereParams() {
    addParamFloat("radius", 1.0f, -1, "Desired radius for the sphere");
    addParamInt("subdivs", 8, -1, "Number of subdivisions when generating sphere triangle mesh");
  }
};

class GeomSphereGeomSource : public PrimitiveGeomSource {
public:
  explicit GeomSphereGeomSource(LumoPluginDesc *desc) : PrimitiveGeomSource(desc, "GeomSphere") {
    if (!paramList) return;
    paramList->setParamCache("radius", &radius);
    paramList->setParamCache("subdivs", &subdivs);
  }

protected:
  bool buildMesh(PrimitiveMeshData &mesh) override { return mesh.buildSphere(radius, subdivs); }
  void makeUVW(DefVectorListParam &, DefVectorListParam &normals, MapChannel &channel) override {
    makeSphereUVW(normals, channel);
  }

private:
  float radius = 1.0f;
  int subdivs = 8;
};

struct GeomSphereDesc : LumoSDK::TypeDesc<GeomSphereGeomSource, GeomSphereParams> {
  GeomSphereDesc() : TypeDesc("GeomSphere", 0x2EC72E3B9Full, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomSphere", "Geometry for a simple sphere", GeomSphereDesc);

} // namespace

} // namespace LUtils
