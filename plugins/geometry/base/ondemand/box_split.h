// gridbox::split: the two halves of an on-demand primitive's box at a plane,
// for primitives whose geometry is not consulted when the core splits them.
#pragma once

#include <algorithm>

#include "lumo/geometry/boxes.h"

namespace LUtils {

// Both halves are copies of the box (with a MovingBox's interval); the left
// half's maximum and the right half's minimum are clamped at the plane. A
// MovingBox dimension's low two bits are the axis, dim >> 2 picks box0 or box1.
namespace gridbox {

inline void clampAt(StaticBox &b, int axis, float value, bool left) {
  if (left) b.max[axis] = std::min(b.max[axis], value);
  else b.min[axis] = std::max(b.min[axis], value);
}

inline void split(const StaticBox &box, int dim, float value, StaticBox &left, StaticBox &right) {
  left = right = box;
  clampAt(left, dim, value, true);
  clampAt(right, dim, value, false);
}

inline void split(const MovingBox &box, int dim, float value, MovingBox &left, MovingBox &right) {
  left = right = box;
  const int axis = dim & 3;
  clampAt((dim >> 2) ? left.box1 : left.box0, axis, value, true);
  clampAt((dim >> 2) ? right.box1 : right.box0, axis, value, false);
}

} // namespace gridbox

} // namespace LUtils
