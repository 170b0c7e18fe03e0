// A double-precision brute-force Moller-Trumbore loop over a list of
// triangles: the independent truth the engine's packet traversal is checked
// against. Built optimised (the tests call it for millions of pairs).
#pragma once

#include <vector>

#include "plugins/rtengine/RTEngine/tree/sd_face.h"
#include "tests/support/two_lanes.h"

namespace sdtrav {

struct Ray {
  double o[3], d[3];
  double nearT = 0.0, farT = 1e18;
  int skip = 0;
};

struct Hit {
  bool found = false;
  int tag = 0;
  double t = 0.0, u = 0.0, v = 0.0;
  // The smallest of u, v and 1 - u - v: how close the hit lies to an edge.
  double edge = 0.0;
};

// The textbook form (s = o - p0, P = d x e2, det = e1 . P, ...) on the
// triangle as the tree keeps it: the first corner and the two edges from it
// rounded to single precision. A hit lies in (near, far]. `slack` widens the
// triangle, for grazing rays.
bool mollerTrumbore(const LUtils::SDFaceRecord &f, const Ray &r, double slack, Hit &h);

// A scene's faces as nearestHit reads them: besides the records, the first
// corner and the two edges of every face in double, two faces a pair.
struct SceneFaces {
  typedef LumoTest::Double2 Double2;
  struct Pair {
    Double2 c[9]; // first corner, edge 1, edge 2; x y z each
  };
  const std::vector<LUtils::SDFaceRecord> &faces;
  std::vector<Pair> pairs;
  explicit SceneFaces(const std::vector<LUtils::SDFaceRecord> &faces);
};

// The nearest hit of any face whose tag is not the ray's skip tag.
Hit nearestHit(const SceneFaces &scene, const Ray &r);

} // namespace sdtrav
