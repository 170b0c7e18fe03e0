// The geometry-source side of the plug-in contract: StaticGeomSourceInterface,
// through which a scene node asks a geometry plug-in for render instances, and
// LumoStaticGeometry, the render instance the core compiles every frame.
#pragma once

#include "lumo/interface_ids.h"
#include "utils/math/transform.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

class BSDFInterface;
class LightInterface;
class LumoRenderer;
class MaterialInterface;
class VolumetricInterface;
template <class T> class Table;

// A render instance: one placement of a geometry source. Its creator calls
// compileGeometry once per frame on the compile thread with the frame's
// transform samples (times normalised to the frame) and clearGeometry at frame
// end, before deleteInstance; geometry is registered with the renderer's ray
// server in compileGeometry and must stay valid until clearGeometry.
class LumoStaticGeometry : public PluginBase {
public:
  virtual void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) {
    (void)renderer, (void)transforms, (void)times, (void)count;
  }
  virtual int clearGeometry(LumoRenderer *renderer) = 0;
  // Replaces the placement values given to newInstance (all but the transform).
  virtual void updateInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                              VolumetricInterface *volume, Table<LightInterface *> *lights, int objectID) {
    (void)material, (void)bsdf, (void)renderID, (void)volume, (void)lights, (void)objectID;
  }
};

// EXT_STATIC_GEOM_SOURCE: answered by every geometry plug-in. The pointers are
// not owned by the instance; the caller deletes the instance with
// deleteInstance (null is ignored).
class StaticGeomSourceInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_STATIC_GEOM_SOURCE; }
  const char *getInterfaceName() override { return "EXT_STATIC_GEOM_SOURCE"; }
  virtual LumoStaticGeometry *newInstance(MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                                          VolumetricInterface *volume, Table<LightInterface *> *lights,
                                          const Transform *baseTransform, int objectID) = 0;
  virtual void deleteInstance(LumoStaticGeometry *instance) = 0;
};

} // namespace LUtils
