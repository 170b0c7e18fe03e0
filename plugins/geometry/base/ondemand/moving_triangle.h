// MovingTriangle: the pooled leaf triangle whose corners move linearly in
// time and which exists only within one interval of the frame.
#pragma once

#include <cstddef>

#include "lumo/geometry/dynamic_primitive.h"
#include "plugins/geometry/base/ondemand/child_list.h"
#include "plugins/geometry/base/ondemand/object_pool.h"

namespace LUtils {

// Corner k at time t is vel[k] * t + base[k] (single precision), for t0 <= t
// < t1; times are the normalised frame times of the core's rays. Made by
// addChild, filled with init, then registered; shares StaticTriangle's
// threads, ownership and pool rules (no virtual destructor: delete it as a
// MovingTriangle).
class MovingTriangle final : public MovingPrimitive {
public:
  float t0 = 0.0f, t1 = 0.0f;
  // Per corner: the position extrapolated to time 0, and the change per unit
  // of time.
  Vector base[3];
  Vector vel[3];
  MovingTriangle *next = nullptr;

  static void *operator new(size_t) { return pool().allocate(); }
  static void operator delete(void *p) { ObjectPool::free(p); }
  static ObjectPool &pool();

  // Corners at `start` at time time0 and at `end` at time time1 (time0 < time1).
  void init(const Vector start[3], const Vector end[3], float time0, float time1);
  // Corner k at time t.
  Vector cornerAt(int k, float t) const { return vel[k] * t + base[k]; }

  // As StaticTriangle's, at the ray's time, after the interval test.
  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveMovingTriangle; }
  // The face normal at the ray's time (the bundle's current ray's).
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  // The interval, the box of `base` and the box of `vel`.
  void getBBox(MovingBox &box) override;
  int canSplitBBox() override { return 1; }
  // dim & 3 is the axis, dim >> 2 the space split (0: base, 1: vel); each
  // part's corners extend both boxes with the same interpolation factor.
  void splitBBox(int dim, float value, MovingBox &left, MovingBox &right) override;
};

} // namespace LUtils
