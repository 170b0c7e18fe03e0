// The triangles of the core's store, as a hit on one is seen by its owner:
// the primitive index, the corners and, for a moving one, the time interval.
#pragma once

#include "lumo/geometry/generic_primitive.h"

namespace LUtils {

// A static triangle registered with addTriangle. It reads its corners, as
// registered, from storage that outlives it (the core's leaf blocks): corner
// k's axis a at corners[stride * (3 * k + a)]. `id` is the index given at
// registration. The core owns these objects.
class RayServerTriangle : public GenericPrimitive {
public:
  void set(GeometryGenerator *ownerGen, int index, const float *corners, int stride = 1);
  int getIndex() const { return id; }
  Vector corner(int k) const;
  // The form of a hit record's base triangle: the first corner and the two
  // edge vectors from it (p0, p1 - p0, p2 - p0); generators copy it through.
  void baseTriangle(float out[9]) const;
  // The base triangle and its normal (getGeomNormal's) from one read of
  // the corners, as a hit record takes them.
  void baseTriangle(float out[9], Vector &normal) const;

  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveStoredTriangle; }
  // e1 x e2, not normalised.
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;

  ~RayServerTriangle() = default;

private:
  float at(int k) const { return corners_[stride_ * k]; }
  // The nine floats of the corners, corner by corner.
  void corners(float c[9]) const {
    for (int k = 0; k < 9; k++) c[k] = at(k);
  }

  int stride_ = 1;
  const float *corners_ = nullptr;
};

// A moving triangle registered with addMovingTriangle: `start` and `end` in the
// form of RayServerTriangle::baseTriangle, at times t0 and t1. It exists for ray
// times t0 <= t < t1; its nine floats at time t are the linear blend.
class RayServerMovingTriangle : public GenericPrimitive {
public:
  float start[9];
  float end[9];
  float t0, t1;

  void set(GeometryGenerator *ownerGen, int index, const float startCorners[9], const float endCorners[9], float time0,
           float time1);
  int getIndex() const { return id; }
  // The nine floats at time t: start * (1 - f) + end * f, f = (t - t0) / (t1 - t0).
  void trianglesAt(float t, float out[9]) const;

  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveStoredMovingTriangle; }
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;

  ~RayServerMovingTriangle() = default;
};

} // namespace LUtils
