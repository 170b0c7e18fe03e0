// DisplacedMeshInstance: the render instance of a GeomDisplacedMesh
// placement, which hands the core one on-demand primitive for the whole mesh
// per motion interval and answers the shading normal of the displaced surface.
#pragma once

#include "plugins/geometry/base/displacement/base_displaced_mesh_instance.h"

namespace LUtils {

class StaticDisplacedMeshPrimitive;
class MovingDisplacedMeshPrimitive;

// Where an instance takes its displacement settings at every compile (the
// plug-in that made it); compile thread only.
class DisplacementSettingsSource {
public:
  virtual DisplacementParams getDisplacementParams(LumoRenderer *renderer) = 0;

protected:
  ~DisplacementSettingsSource() = default;
};

// Compile, clear and destruction on the compile thread; the primitives call
// the displacement interfaces and displacedNormal from render threads between
// the two. The primitives live from compileGeometry to the next clear (or
// compile), and the instance deletes them through their own classes.
class DisplacedMeshInstance : public BaseDisplacedMeshInstance {
public:
  // Without a settings source the settings stay as last set.
  DisplacedMeshInstance(PluginBase *meshPlugin, PluginBase *owner, DisplacementSettingsSource *settings,
                        MaterialInterface *material, BSDFInterface *bsdf, int renderID, VolumetricInterface *volume,
                        Table<LightInterface *> *lights, const Transform &baseTransform, int objectID);
  ~DisplacedMeshInstance() override;

  // Settings from the owner, the mesh samples, then one static primitive for
  // one sample or one moving primitive per interval, each under a new tag;
  // none without mesh data.
  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  int clearGeometry(LumoRenderer *renderer) override;

  // The shading normal of the displaced surface at face weights bary of face,
  // at the normalised time (moving instances); not normalised. With a texture
  // it is the undisplaced normal bent by the texture's bump, else the
  // interpolated normal.
  Vector displacedNormal(int threadIndex, int face, const Vector &bary, float time);
  // Sample i's time on the frame's scale (0 at the first sample, 1 at the last).
  float normalizedTime(int i) const;

  StaticDisplacedMeshPrimitive *staticPrimitive = nullptr;
  MovingDisplacedMeshPrimitive **movingPrimitives = nullptr;
  int movingCount = 0;

private:
  void deletePrimitives();
  DisplacementSettingsSource *settings;
};

} // namespace LUtils
