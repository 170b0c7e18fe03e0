// SDBox: an axis-aligned box of the triangle tree (minimum and maximum per
// axis, single precision); empty as minimum 1e20 and maximum -1e20.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {
inline namespace RTEngineTree {

struct SDBox {
  float min[3] = {1e20f, 1e20f, 1e20f};
  float max[3] = {-1e20f, -1e20f, -1e20f};

  static SDBox empty() { return SDBox(); }
  void grow(const Vector &p) {
    for (int a = 0; a < 3; ++a) {
      if (p[a] < min[a]) min[a] = p[a];
      if (p[a] > max[a]) max[a] = p[a];
    }
  }
  void grow(const SDBox &b) {
    for (int a = 0; a < 3; ++a) {
      if (b.min[a] < min[a]) min[a] = b.min[a];
      if (b.max[a] > max[a]) max[a] = b.max[a];
    }
  }
  // False when the minimum lies above the maximum on some axis.
  bool valid() const { return min[0] <= max[0] && min[1] <= max[1] && min[2] <= max[2]; }
  // Maximum of the minima, minimum of the maxima.
  SDBox intersect(const SDBox &b) const {
    SDBox r;
    for (int a = 0; a < 3; ++a) {
      r.min[a] = min[a] > b.min[a] ? min[a] : b.min[a];
      r.max[a] = max[a] < b.max[a] ? max[a] : b.max[a];
    }
    return r;
  }
  // The squared diagonal, in double precision.
  double diagonal2() const {
    double s = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double e = double(max[a]) - double(min[a]);
      s += e * e;
    }
    return s;
  }
};

} // namespace RTEngineTree
} // namespace LUtils
