// SmoothedMeshInstance: the instance operations over the smoothed primitives.
#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_instance.h"

#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_primitive.h"
#include "plugins/geometry/base/displacement/displaced_primitive_instance_impl.h"

namespace LUtils {

template class DisplacedPrimitiveInstance<SmoothedMeshInstance, StaticSmoothedMeshPrimitive,
                                          MovingSmoothedMeshPrimitive>;

} // namespace LUtils
