// The fixed-vector frame round a unit direction, shared by the lights that
// sample cones and spheres and the textures that sample hemispheres.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {

namespace fixedframe {

inline Vector crossRounded(const Vector &a, double bx, double by, double bz) {
  return Vector(float(double(a.y) * bz - double(a.z) * by), float(double(a.z) * bx - double(a.x) * bz),
                float(double(a.x) * by - double(a.y) * bx));
}

inline Vector normalisedOrZero(const Vector &a) {
  const float len = a.length();
  return len > 0.0f ? a / len : Vector(0.0f, 0.0f, 0.0f);
}

} // namespace fixedframe

// The frame (u, v) around a unit direction w with the fixed vectors
// (0.643782, 0.98432, 0.324632) and, when w is nearly parallel to it,
// (0.432902, 0.43223, 0.908953); crosses in double, rounded to single. A zero
// w gives a zero frame rather than NaN.
inline void fixedVectorFrame(const Vector &w, Vector &u, Vector &v) {
  Vector a = fixedframe::crossRounded(w, 0.643782f, 0.98432f, 0.324632f);
  if (dotf(a, a) < 1e-12f) a = fixedframe::crossRounded(w, 0.432902f, 0.43223f, 0.908953f);
  u = fixedframe::normalisedOrZero(a);
  v = fixedframe::normalisedOrZero(fixedframe::crossRounded(w, u.x, u.y, u.z));
}

} // namespace LUtils
