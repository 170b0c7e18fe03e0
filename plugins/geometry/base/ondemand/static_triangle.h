// StaticTriangle: the pooled leaf triangle with three fixed corners that an
// on-demand primitive's expand hands to the core's raycaster.
#pragma once

#include <cstddef>

#include "lumo/geometry/dynamic_primitive.h"
#include "plugins/geometry/base/ondemand/child_list.h"
#include "plugins/geometry/base/ondemand/object_pool.h"

namespace LUtils {

// Made by addChild (which sets owner, id and next); the creator fills `v`
// before registering the triangle. The triangle answers the geometric queries
// itself, from many render threads at once, reading only; every shading query
// (fillHit, fillHitBundle) goes to `owner`. Objects live in the class's own
// thread-safe pool (one per library that links this code) and are freed
// through the class: there is no virtual destructor, so delete a
// StaticTriangle as a StaticTriangle, never through a base.
class StaticTriangle final : public StaticPrimitive {
public:
  // Corners in world units, in corner order 0, 1, 2.
  Vector v[3];
  StaticTriangle *next = nullptr;

  static void *operator new(size_t) { return pool().allocate(); }
  static void operator delete(void *p) { ObjectPool::free(p); }
  // The class's pool.
  static ObjectPool &pool();

  // 1 on a hit strictly inside the ray's bounds and before its nearest hit;
  // both sides are hit. Edges in single precision, the solve in double.
  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveStaticTriangle; }
  // (v1 - v0) x (v2 - v0), not normalised (its length is twice the area).
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  void getBBox(StaticBox &box) override;
  int canSplitBBox() override { return 1; }
  // The boxes of the triangle clipped to each side of the plane at `value`
  // on axis dim (0..2); a corner on the plane goes to both sides.
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override;
};

} // namespace LUtils
