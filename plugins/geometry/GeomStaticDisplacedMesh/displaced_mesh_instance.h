// DisplacedMeshInstance: the render instance of a GeomDisplacedMesh
// placement, which hands the core one on-demand primitive for the whole mesh
// per motion interval and answers the shading normal of the displaced surface.
#pragma once

#include "plugins/geometry/base/displacement/displaced_primitive_instance.h"

namespace LUtils {

class DisplacedMeshInstance;
class StaticDisplacedMeshPrimitive;
class MovingDisplacedMeshPrimitive;

extern template class DisplacedPrimitiveInstance<DisplacedMeshInstance, StaticDisplacedMeshPrimitive,
                                                 MovingDisplacedMeshPrimitive>;

// The primitives call displacedNormal from render threads between compile
// and clear.
class DisplacedMeshInstance final
    : public DisplacedPrimitiveInstance<DisplacedMeshInstance, StaticDisplacedMeshPrimitive,
                                        MovingDisplacedMeshPrimitive> {
public:
  using DisplacedPrimitiveInstance::DisplacedPrimitiveInstance;

  // The shading normal of the displaced surface at face weights bary of face,
  // at the normalised time (moving instances); not normalised. With a texture
  // it is the undisplaced normal bent by the texture's bump, else the
  // interpolated normal.
  Vector displacedNormal(int threadIndex, int face, const Vector &bary, float time);
};

} // namespace LUtils
