// GenericPrimitive: a generator the core can intersect; InfinitePrimitive: one
// without bounds, tested against every ray.
#pragma once

#include "lumo/geometry/geometry_generator.h"

namespace LUtils {

// Kind codes answered by getPrimitiveType. The plug-ins' own primitives
// report theirs (leaf triangles answer 0x300 and 0x500, the static grid
// triangles share 0x300, the moving ones 0x302); only the ray
// server's stored triangles answer the two stored codes, which is how a hit's
// owner knows it may read the hit primitive as one of them.
enum PrimitiveType {
  primitiveNone = 0,
  primitiveStaticTriangle = 0x300,
  primitiveStaticGridTriangle = 0x300,
  primitiveStaticGrid = 0x301,
  primitiveMovingGridTriangle = 0x302,
  primitiveMovingGrid = 0x303,
  primitiveMovingTriangle = 0x500,
  primitiveInfinitePlane = 0x20061220,
  primitiveStoredTriangle = 0x7FFF0300,
  primitiveStoredMovingTriangle = 0x7FFF0500,
};

// A triangle the ray server stores itself, static or moving: its hit records
// carry its base triangle, and its hit point lies on that face.
inline bool isStoredTriangle(int type) {
  return type == primitiveStoredTriangle || type == primitiveStoredMovingTriangle;
}

class GenericPrimitive : public GeometryGenerator {
public:
  // Intersect the ray; on a hit nearer than ray.hitDist (and strictly inside
  // the ray's bounds) write hitDist, the weights, hitPrim and hitID and return 1,
  // otherwise return 0 and write nothing. A primitive whose id equals the ray's
  // skipID must not report a hit. Called from many threads at once.
  virtual int intersect(RayHit &ray) {
    (void)ray;
    return 0;
  }
  virtual int getPrimitiveType() { return primitiveNone; }

protected:
  ~GenericPrimitive() = default;
};

class InfinitePrimitive : public GenericPrimitive {
protected:
  ~InfinitePrimitive() = default;
};

} // namespace LUtils
