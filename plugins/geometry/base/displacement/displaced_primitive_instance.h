// DisplacedPrimitiveInstance: the render instance of a displacing mesh plug-in
// that hands the core one on-demand primitive for the whole mesh per motion
// interval, over the primitive classes of its plug-in.
#pragma once

#include "plugins/geometry/base/displacement/base_displaced_mesh_instance.h"

namespace LUtils {

// Derived: the plug-in's instance class (the primitives are made with it);
// StaticPrim(Derived *) for one transform sample, MovingPrim(Derived *, i) for
// interval i of more. Compile, clear and destruction on the compile thread;
// the primitives call the displacement interfaces from render threads between
// the two. The primitives live from compileGeometry to the next clear (or
// compile), and are deleted through their own classes. The member functions
// are compiled once, in the plug-in's instance source, from
// displaced_primitive_instance_impl.h.
template <class Derived, class StaticPrim, class MovingPrim>
class DisplacedPrimitiveInstance : public BaseDisplacedMeshInstance {
public:
  // Without a settings source the settings stay as last set.
  DisplacedPrimitiveInstance(PluginBase *meshPlugin, PluginBase *owner, DisplacementSettingsSource *settings,
                             MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                             VolumetricInterface *volume, Table<LightInterface *> *lights,
                             const Transform &baseTransform, int objectID);
  ~DisplacedPrimitiveInstance() override;

  // Settings from the owner, the mesh samples, then one static primitive for
  // one sample or one moving primitive per interval, each under a new tag;
  // none without mesh data.
  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  int clearGeometry(LumoRenderer *renderer) override;

  StaticPrim *staticPrimitive = nullptr;
  MovingPrim **movingPrimitives = nullptr;
  int movingCount = 0;

private:
  void deletePrimitives();
  DisplacementSettingsSource *settings;
};

} // namespace LUtils
