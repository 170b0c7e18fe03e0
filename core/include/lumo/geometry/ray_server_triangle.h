// The triangles of the core's store, as a hit on one is seen by its owner:
// the primitive index, the corners and, for a moving one, the time interval.
#pragma once

#include <cstdint>

#include "lumo/geometry/generic_primitive.h"

namespace LUtils {

// A static triangle registered with addTriangle. It reads its corners, as
// registered, from storage before it that outlives it (the core's leaf
// blocks, which its store keeps in one piece with the records): corner k's
// axis a at corners[4 * (3 * k + a)]. `id` is the index given at
// registration. The core owns these objects.
class RayServerTriangle : public GenericPrimitive {
public:
  // Rows of four floats, as the core's leaf blocks keep corners.
  static constexpr int cornerStride = 4;

  // `corners` lies before this record, at most maxBack floats.
  void set(GeometryGenerator *ownerGen, int index, const float *corners);
  static constexpr uint64_t maxBack = UINT32_MAX;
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
  const float *cornerData() const { return reinterpret_cast<const float *>(this) - back_; }
  float at(int k) const { return cornerData()[cornerStride * k]; }
  // The nine floats of the corners, corner by corner.
  void corners(float c[9]) const {
    const float *d = cornerData();
    for (int k = 0; k < 9; k++) c[k] = d[cornerStride * k];
  }

  // Floats from the corners to this record: it takes the room the base
  // leaves after `id`, so that a record is three words.
  uint32_t back_ = 0;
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
