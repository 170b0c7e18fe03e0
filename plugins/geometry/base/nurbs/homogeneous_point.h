// HomogeneousPoint: a surface control point premultiplied by its weight
// (x·w, y·w, z·w, w), and the two ways back to a 3-D point.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {

// Trivially constructible, so that de Boor tables on the stack cost nothing
// to set up; HomogeneousPoint() is the zero point.
struct HomogeneousPoint {
  double x, y, z, w;

  HomogeneousPoint() = default;
  constexpr HomogeneousPoint(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
};

inline bool operator==(const HomogeneousPoint &a, const HomogeneousPoint &b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// xyz / w, each quotient taken in double and rounded to float. For control
// points, whose weights the compile keeps away from zero.
inline Vector dehomogenize(const HomogeneousPoint &p) {
  return Vector(float(p.x / p.w), float(p.y / p.w), float(p.z / p.w));
}

// As dehomogenize, but a weight of exactly 0 or 1 leaves xyz undivided, so a
// polynomial surface's evaluated points carry no rounding from the division.
inline Vector dehomogenizeChecked(const HomogeneousPoint &p) {
  if (p.w == 0.0 || p.w == 1.0) return Vector(float(p.x), float(p.y), float(p.z));
  return dehomogenize(p);
}

} // namespace LUtils
