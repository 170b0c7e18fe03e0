// SmoothedMeshInstance: the render instance of a GeomStaticSmoothedMesh
// placement, which hands the core one on-demand primitive for the whole
// smoothed mesh per motion interval.
#pragma once

#include "plugins/geometry/base/displacement/displaced_primitive_instance.h"

namespace LUtils {

class SmoothedMeshInstance;
class StaticSmoothedMeshPrimitive;
class MovingSmoothedMeshPrimitive;

extern template class DisplacedPrimitiveInstance<SmoothedMeshInstance, StaticSmoothedMeshPrimitive,
                                                 MovingSmoothedMeshPrimitive>;

// The shading normals of the smoothed surface come from its patches; the
// instance adds nothing to its base but the primitive classes.
class SmoothedMeshInstance final : public DisplacedPrimitiveInstance<SmoothedMeshInstance, StaticSmoothedMeshPrimitive,
                                                                     MovingSmoothedMeshPrimitive> {
public:
  using DisplacedPrimitiveInstance::DisplacedPrimitiveInstance;
};

} // namespace LUtils
