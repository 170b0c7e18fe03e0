// NurbsCurveData, one trim curve of the parameter plane, and
// NurbsTrimRegionData, one trim region (an outer boundary and its holes) as
// a surface keeps it from its scene reading to its compile.
#pragma once

#include <vector>

#include "utils/math/vector.h"

namespace LUtils {

// cvs are homogeneous plane points (x·w, y·w, w), x along the surface's v,
// y along its u. boundary: an island (true) or a hole.
struct NurbsCurveData {
  std::vector<Vector> cvs;
  std::vector<double> knotVector;
  int degree = 3;
  bool boundary = true;
};

// Owns copies of its curves' data: later changes of the curve plug-ins reach
// the surface only at its next reading.
struct NurbsTrimRegionData {
  std::vector<NurbsCurveData> outerLoop;
  std::vector<std::vector<NurbsCurveData>> innerLoops;
};

} // namespace LUtils
