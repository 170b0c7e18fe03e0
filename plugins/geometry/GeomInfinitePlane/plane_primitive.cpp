// PlanePrimitive: the crossing test of a ray's segment.
#include "plugins/geometry/GeomInfinitePlane/plane_primitive.h"

namespace LUtils {

namespace {
// Hits are not recorded this far away or farther.
constexpr double planeFarLimit = 1e8;
// The ends of the segment must lie on opposite sides by more than this; the
// single-precision value widened, as the end distances are single precision.
constexpr double planeSideProduct = double(-1e-12f);
} // namespace

int PlanePrimitive::intersect(RayHit &ray) {
  if (ray.skipID == id) return 0;
  const Vector q = ray.origin - origin;
  const Vector e0 = q + ray.direction * float(ray.minDist);
  const Vector e1 = q + ray.direction * float(ray.maxDist);
  const float a = dotf(normal, e0), b = dotf(normal, e1);
  // Written as "not below" so that NaN ends miss too.
  if (!(double(a * b) < planeSideProduct)) return 0;
  const double s = double(a) / (double(a) - double(b));
  const double t = (1.0 - s) * ray.minDist + s * ray.maxDist;
  if (!(t < ray.hitDist) || !(t < planeFarLimit)) return 0;
  ray.hitDist = t;
  ray.hitPrim = this;
  ray.hitID = id;
  return 1;
}

} // namespace LUtils
