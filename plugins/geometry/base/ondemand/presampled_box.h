// PresampledBox: the box of a displaced piece found from displacement samples
// at its grid vertices, and the range of the samples, which tells a flat
// piece (one grid triangle is enough) from a displaced one.
#pragma once

#include <cmath>

#include "lumo/geometry/boxes.h"

namespace LUtils {

// A sample range below this squared length is no displacement at all.
constexpr float kFlatDisplacementRange2 = 1e-12f;
// Relative widening of a presampled box, so that the grid's own rounding
// stays inside it.
constexpr float kPresampledBoxMargin = 1e-5f;

struct PresampledBox {
  StaticBox points{Vector(1e20f, 1e20f, 1e20f), Vector(-1e20f, -1e20f, -1e20f)};
  Vector lo{1e20f, 1e20f, 1e20f}, hi{-1e20f, -1e20f, -1e20f};

  // A displacement d and the displaced point it gives.
  void add(const Vector &d, const Vector &p) {
    points.extend(p);
    for (int k = 0; k < 3; k++) {
      if (d[k] < lo[k]) lo[k] = d[k];
      if (d[k] > hi[k]) hi[k] = d[k];
    }
  }
  bool flat() const {
    const Vector r = hi - lo;
    return r.x * r.x + r.y * r.y + r.z * r.z < kFlatDisplacementRange2;
  }
};

// Every face of b moved out by (|x| + 1) times the margin.
inline void widenPresampledBox(StaticBox &b) {
  for (int k = 0; k < 3; k++) {
    b.max[k] += (std::fabs(b.max[k]) + 1.0f) * kPresampledBoxMargin;
    b.min[k] -= (std::fabs(b.min[k]) + 1.0f) * kPresampledBoxMargin;
  }
}

} // namespace LUtils
