// The triangles of the core's store, as a hit on one is seen by its owner:
// the primitive index, the corners and, for a moving one, the time interval.
#pragma once

#include <cstdint>

#include "lumo/geometry/generic_primitive.h"

namespace LUtils {

// The static triangles one owner registered with addTriangle, as a hit on
// one of them is seen by its owner. One record serves all of them: a hit
// names its triangle by its own fields, hitID (the index given at
// registration) and faceTag (where the core's store keeps the triangle,
// valid while the store stands), so the methods that read a triangle take
// the hit's faceTag. The core owns these objects.
class RayServerTriangle : public GenericPrimitive {
public:
  explicit RayServerTriangle(GeometryGenerator *ownerGen) { owner = ownerGen; }

  // Corner k of the hit triangle, as registered.
  Vector corner(uint64_t faceTag, int k) const;
  // The form of a hit record's base triangle: the first corner and the two
  // edge vectors from it (p0, p1 - p0, p2 - p0); generators copy it through.
  void baseTriangle(uint64_t faceTag, float out[9]) const;
  // The base triangle and its normal (getGeomNormal's) from one read of
  // the corners, as a hit record takes them.
  void baseTriangle(uint64_t faceTag, float out[9], Vector &normal) const;

  int getPrimitiveType() override { return primitiveStoredTriangle; }
  // e1 x e2, not normalised, of the triangle the ray (the bundle's current
  // ray) hit.
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;

  ~RayServerTriangle() = default;

private:
  // The nine floats of the corners, corner by corner.
  static void corners(uint64_t faceTag, float c[9]);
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
