// IntersectionData: the core's description of a surface point, filled by the
// hit primitive's owner (fillHit / fillHitBundle) and taken by a context.
#pragma once

#include <cstdint>

#include "utils/math/vector.h"

namespace LUtils {

class GenericPrimitive;

// Filled on the tracing thread and copied into the context that takes it;
// pointers are not owned. World space throughout; normals need not be unit
// length (the context normalises its copies). The fields keep this order.
struct IntersectionData {
  GenericPrimitive *primitive = nullptr; // the primitive the ray hit
  void *shadeData = nullptr;             // the generator's shade data
  void *shadeInstance = nullptr;         // the instance the shade data belongs to
  void *lumoShadeData = nullptr;         // the shade data's LumoShadeData part
  void *volume = nullptr;
  int zero = 0;
  int primitiveIndex = 0;
  double distance = 0.0; // along the ray, in units of its direction's length
  Vector point{0.0f, 0.0f, 0.0f};
  Vector normal{0.0f, 0.0f, 0.0f};  // shading normal
  Vector gnormal{0.0f, 0.0f, 0.0f}; // geometric normal
  int faceIndex = 0;
  float weights[3] = {0.0f, 0.0f, 0.0f};
  // First corner, second minus first, third minus first.
  float baseTriangle[9] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  int particleIndex = 0;
  void *shadeable = nullptr;
  uint64_t hitTag = ~uint64_t(0); // (primitive id << 32) | face index
  Vector dPdu{0.0f, 0.0f, 0.0f};  // zero: the context takes the base triangle's edges
  Vector dPdv{0.0f, 0.0f, 0.0f};
  // Written by the context that takes the record (finishHit): 1 for the
  // surface hit it took (0 in the record of no hit); distanceRule 1 would
  // ask probes of the hit to start halfway from the parent's distance, which
  // no hit of the core's needs (its distances run from the ray's origin).
  int validHitMarks = 0;
  int distanceRule = 0;
  uint32_t toonStamp = 0;

  // Corner k (0..2) of the base triangle.
  Vector corner(int k) const {
    const Vector p0(baseTriangle[0], baseTriangle[1], baseTriangle[2]);
    if (k == 1) return p0 + Vector(baseTriangle[3], baseTriangle[4], baseTriangle[5]);
    if (k == 2) return p0 + Vector(baseTriangle[6], baseTriangle[7], baseTriangle[8]);
    return p0;
  }
  // The point on the base triangle at the weights: where a stored
  // triangle's hit lies on its face.
  Vector facePoint() const { return corner(0) * weights[0] + corner(1) * weights[1] + corner(2) * weights[2]; }
};

// The record of no hit, every field at its default. Records reset for every
// ray copy it: building a default record on the stack and copying that costs
// a string store and a store-forwarding stall each time.
inline const IntersectionData noIntersection{};

} // namespace LUtils
