// GeomInfinitePlane: an unbounded plane through `origin` with normal `normal`
// (object space); each placement renders its own world-space plane.
#include "plugins/geometry/GeomInfinitePlane/infinite_plane_instance.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/static_geom_source.h"

namespace LUtils {

namespace {

// Offers an infinite plane as a geometry source: two parameters fill one object-space plane, and
// every placement gets an instance that points to it. Instances read the plane when they compile,
// so renderBegin must have cached the parameters by then, and this object must outlive those
// compiles.
class InfinitePlaneGeomSource : public LumoSDK::LumoStaticGeomSource {
public:
  explicit InfinitePlaneGeomSource(LumoPluginDesc *desc) : LumoSDK::LumoStaticGeomSource(desc) {}

  static void params(LumoSDK::Params<InfinitePlaneGeomSource> p) {
    LumoSDK::Params<ObjectPlane> plane = p.in(&InfinitePlaneGeomSource::plane);
    plane.add("origin", &ObjectPlane::origin, Vector(0.0f, 0.0f, 0.0f), "origin for plane");
    plane.add("normal", &ObjectPlane::normal, Vector(0.0f, 0.0f, 1.0f), "normal for plane");
  }

  // Values are taken at time 0, so an animated origin or normal stays fixed for the whole render.
  void renderBegin(LumoRenderer *) override {
    if (LumoParameterList *list = getParameterList()) list->cacheParams(0.0);
  }

  LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                  VolumetricInterface *volume, Table<LightInterface *> *lights,
                                  const Transform *baseTransform, int objectID) override {
    // Passing the plane's address instead of a copy lets values cached after this call still reach
    // the instance's next compile. A null base transform becomes the identity.
    return new InfinitePlaneInstance(&plane, material, bsdf, renderID, volume, lights,
                                     baseTransform ? *baseTransform : Transform(1), objectID);
  }
  void deleteInstance(LumoStaticGeometry *instance) override { delete instance; }

private:
  ObjectPlane plane;
};

struct GeomInfinitePlaneDesc : LumoSDK::TypeDesc<InfinitePlaneGeomSource> {
  GeomInfinitePlaneDesc() : TypeDesc("GeomInfinitePlane", 0x7792FE47u, {EXT_STATIC_GEOM_SOURCE, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("GeomInfinitePlane", "Infinite plane geometry plugin for Lumo", GeomInfinitePlaneDesc);

} // namespace

} // namespace LUtils
