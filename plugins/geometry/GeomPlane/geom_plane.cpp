// GeomPlane: a subdivided rectangle in the z = 0 plane, `a` along x and `b`
// along y, rendered as the GeomStaticMesh it makes at render begin.
#include "plugins/geometry/base/primitive_geom_source.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

namespace {

class GeomPlaneParams : public LumoParameterListDesc {
public:
  GeomPlaneParams() {
    addParamFloat("a", 1.0f, -1, "Desired length of the plane");
    addParamFloat("b", 1.0f, -1, "Desired width of the plane");
    addParamInt("subdivsX", 8, -1, "Number of subdivisions along the x direction");
    addParamInt("subdivsY", 8, -1, "Number of subdivisions along the y direction");
  }
};

class GeomPlaneGeomSource : public PrimitiveGeomSource {
public:
  explicit GeomPlaneGeomSource(LumoPluginDesc *desc) : PrimitiveGeomSource(desc, "GeomPlane") {
    if (!paramList) return;
    paramList->setParamCache("a", &a);
    paramList->setParamCache("b", &b);
    paramList->setParamCache("subdivsX", &subdivsX);
    paramList->setParamCache("subdivsY", &subdivsY);
  }

protected:
  bool buildMesh(PrimitiveMeshData &mesh) override { return mesh.buildPlane(a, b, subdivsX, subdivsY); }
  void makeUVW(DefVectorListParam &vertices, DefVectorListParam &, MapChannel &channel) override {
    makePlaneUVW(vertices, channel);
  }

private:
  float a = 1.0f, b = 1.0f;
  int subdivsX = 8, subdivsY = 8;
};

struct GeomPlaneDesc : LumoSDK::TypeDesc<GeomPlaneGeomSource, GeomPlaneParams> {
  GeomPlaneDesc() : TypeDesc("GeomPlane", 0x2EC72EB1F7ull, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomPlane", "Geometry for a simple plane", GeomPlaneDesc);

} // namespace

} // namespace LUtils
