// Primitive bounding boxes: StaticBox for fixed geometry and MovingBox for
// geometry that moves linearly over a normalised time interval.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {

// An axis-aligned box in world units. The empty box has every min at 1e20 and
// every max at -1e20, so that extending it by any point gives that point.
struct StaticBox {
  Vector min, max;

  void makeEmpty() {
    min.set(1e20f, 1e20f, 1e20f);
    max.set(-1e20f, -1e20f, -1e20f);
  }
  bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  void extend(const Vector &p) {
    for (int k = 0; k < 3; k++) {
      if (p[k] < min[k]) min[k] = p[k];
      if (p[k] > max[k]) max[k] = p[k];
    }
  }
  void extend(const StaticBox &b) {
    for (int k = 0; k < 3; k++) {
      if (b.min[k] < min[k]) min[k] = b.min[k];
      if (b.max[k] > max[k]) max[k] = b.max[k];
    }
  }
};

// A box moving over [t0, t1): at time t it covers, per axis,
// [box0.min + t * box1.min, box0.max + t * box1.max]. box0 bounds the positions
// extrapolated to time 0, box1 the velocities (world units per unit of time).
// The empty box has t0 = 1e20, t1 = -1e20 and both boxes empty.
struct MovingBox {
  float t0, t1;
  StaticBox box0, box1;

  void makeEmpty() {
    t0 = 1e20f;
    t1 = -1e20f;
    box0.makeEmpty();
    box1.makeEmpty();
  }
  StaticBox at(float t) const {
    StaticBox b;
    for (int k = 0; k < 3; k++) {
      b.min[k] = box0.min[k] + t * box1.min[k];
      b.max[k] = box0.max[k] + t * box1.max[k];
    }
    return b;
  }
  // The box swept over the whole interval; linear motion keeps it the union
  // of the boxes at both ends.
  StaticBox swept() const {
    StaticBox b = at(t0);
    b.extend(at(t1));
    return b;
  }
};

} // namespace LUtils
