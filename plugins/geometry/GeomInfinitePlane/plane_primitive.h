// PlanePrimitive: the unbounded plane the core tests against every ray.
#pragma once

#include "lumo/geometry/generic_primitive.h"

namespace LUtils {

// A point and a normal in world units; the normal is never normalised and its
// length is reported as the hit's normal. Registered with
// addInfinitePrimitive, which sets owner (the instance that fills its hit
// records) and id. intersect and the normals run on many render threads at
// once and only read.
class PlanePrimitive final : public InfinitePrimitive {
public:
  Vector origin{0.0f, 0.0f, 0.0f};
  Vector normal{0.0f, 0.0f, 1.0f};

  // 1 when the ray's segment between its two bounds crosses the plane
  // strictly (a segment starting, ending or lying on it misses), before the
  // nearest hit and nearer than 1e8; both sides are hit, a zero normal never.
  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveInfinitePlane; }
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &) override { return out = normal; }
  Vector &getGeomNormal(Vector &out, const RayHit &) override { return out = normal; }
};

} // namespace LUtils
