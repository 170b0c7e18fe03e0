// DisplacedMeshInstance: the instance operations over the displaced
// primitives, and the displaced-surface normal.
#include "plugins/geometry/GeomStaticDisplacedMesh/displaced_mesh_instance.h"

#include "plugins/geometry/GeomStaticDisplacedMesh/displaced_mesh_primitive.h"
#include "plugins/geometry/base/displacement/displaced_primitive_instance_impl.h"
#include "plugins/geometry/base/displacement/displacement_normal_shader.h"

namespace LUtils {

// Instantiates the shared displaced-instance code for the two whole-mesh primitives, matching the
// extern template in the header, and computes the shading normal that their hit fills ask for.
// With a texture, a bump shader evaluated at the hit point gives the normal; without one, or when
// that evaluation fails, the interpolated mesh normal is used.
template class DisplacedPrimitiveInstance<DisplacedMeshInstance, StaticDisplacedMeshPrimitive,
                                          MovingDisplacedMeshPrimitive>;

Vector DisplacedMeshInstance::displacedNormal(int threadIndex, int face, const Vector &bary, float time) {
  MeshInfo *mesh0 = sampleMesh(0);
  if (!mesh0) return Vector(0.0f, 0.0f, 0.0f);
  const bool textured = params.colorTexture || params.floatTexture;
  if (numSamples < 2) {
    const Vector smooth = nm[0] * mesh0->getSmoothNormal(face, bary);
    if (!textured) return smooth;
    DisplacementNormalShader shader(&params);
    if (!shadeMeshPoint(shader, threadIndex, face, bary, 0, tm[0], nm[0], ShadeBases::staticBases)) return smooth;
    return shader.result;
  }
  if (!textured) return getNormal(0, face, bary.y, bary.z, time);
  const LumoSDK::SampleTime s = sampleTime(double(time));
  const int j = s.segment;
  // Placement and normal matrix are blended linearly inside the interval: at fraction 0.25 they
  // are three quarters sample j and one quarter sample j + 1.
  const Transform t = tm[j] * (1.0f - s.fraction) + tm[j + 1] * s.fraction;
  const Matrix n = nm[j] * (1.0f - s.fraction) + nm[j + 1] * s.fraction;
  DisplacementNormalShader shader(&params);
  if (!shadeMeshPoint(shader, threadIndex, face, bary, j, t, n, ShadeBases::none))
    return getNormal(0, face, bary.y, bary.z, time);
  return shader.result;
}

} // namespace LUtils
