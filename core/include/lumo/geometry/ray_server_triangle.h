// The triangles of the core's store, as a hit on one is seen by its owner:
// the primitive index, the nine floats and the time interval.
#pragma once

#include "lumo/geometry/generic_primitive.h"

namespace LUtils {

// A static triangle registered with addTriangle. `tri` holds the first corner
// and the two edge vectors from it (p0, p1 - p0, p2 - p0), the form of a hit
// record's base triangle; generators copy it through. `id` is the index given
// at registration. The core owns these objects.
class RayServerTriangle : public GenericPrimitive {
public:
  float tri[9];
  float t0 = 0.0f, t1 = 1.0f;

  void set(GeometryGenerator *ownerGen, int index, const float corners[9]);
  int getIndex() const { return id; }
  // Corner k (0..2) rebuilt from the stored form.
  Vector corner(int k) const;

  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveStoredTriangle; }
  // e1 x e2, not normalised.
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;

  ~RayServerTriangle() = default;
};

// A moving triangle registered with addMovingTriangle: `start` and `end` in the
// same form as RayServerTriangle::tri, at times t0 and t1. It exists for ray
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
