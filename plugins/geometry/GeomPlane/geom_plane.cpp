// GeomPlane: a subdivided rectangle in the z = 0 plane, `a` along x and `b`
// along y, rendered as the GeomStaticMesh it makes at render begin.
#include "plugins/geometry/base/primitive_geom_source.h"
#include "plugins/sdk/lib_desc.h"

namespace LUtils {

namespace {

class GeomPlaneGeomSource : public PrimitiveGeomSource {
public:
  explicit GeomPlaneGeomSource(LumoPluginDesc *desc) : PrimitiveGeomSource(desc, "GeomPlane") {}

  static void params(LumoSDK::Params<GeomPlaneGeomSource> p) {
    using G = GeomPlaneGeomSource;
    p.add("a", &G::a, 1.0f, "Desired length of the plane");
    p.add("b", &G::b, 1.0f, "Desired width of the plane");
    p.add("subdivsX", &G::subdivsX, 8, "Number of subdivisions along the x direction");
    p.add("subdivsY", &G::subdivsY, 8, "Number of subdivisions along the y direction");
  }

protected:
  bool buildMesh(PrimitiveMeshData &mesh) override { return mesh.buildPlane(a, b, subdivsX, subdivsY); }
  void makeUVW(DefVectorListParam &vertices, DefVectorListParam &, MapChannel &channel) override {
    makePlaneUVW(vertices, channel);
  }

private:
  float a, b;
  int subdivsX, subdivsY;
};

struct GeomPlaneDesc : LumoSDK::TypeDesc<GeomPlaneGeomSource> {
  GeomPlaneDesc() : TypeDesc("GeomPlane", 0x2EC72EB1F7ull, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomPlane", "Geometry for a simple plane", GeomPlaneDesc);

} // namespace

} // namespace LUtils
