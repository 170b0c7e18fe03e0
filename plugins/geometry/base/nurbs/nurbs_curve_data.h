// NurbsCurveData, one trim curve of the parameter plane, and
// NurbsTrimRegionData, one trim region (an outer boundary and its holes) as
// a surface keeps it from its scene reading to its compile.
#pragma once

#include <vector>

#include "plugins/geometry/base/nurbs/trim_loop.h"
#include "utils/math/vector.h"

namespace LUtils {

class FlatnessEvaluator;

// The parameter domain in trim coordinates: xMin, yMin, xMax, yMax are the
// surface's vMin, uMin, vMax, uMax.
struct TrimDomainRect {
  double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
};

// cvs are homogeneous plane points (x·w, y·w, w), x along the surface's v,
// y along its u. boundary: an island (true) or a hole.
struct NurbsCurveData {
  std::vector<Vector> cvs;
  std::vector<double> knotVector;
  int degree = 3;
  bool boundary = true;

  // Adaptive samples of the curve of this degree over cvList and knotList
  // (which may be a piece of cvs and knotVector), refined where measure is
  // at or above tolerance; plane points (x/w, y/w). out is cleared first.
  void sampleAdaptive(TrimLoop &out, FlatnessEvaluator &measure, double tolerance, const std::vector<Vector> &cvList,
                      const std::vector<double> &knotList) const;
  // The thin rectangle, one parameter unit outward, of a straight curve on
  // the domain border; empty for any other curve.
  void sampleStraightOnBorder(TrimLoop &out, const TrimDomainRect &domain) const;
  // A single outer curve sampled piece by piece between its C0 joints, each
  // piece's first point dropped.
  void sampleSplitAtJoints(TrimLoop &out, const TrimDomainRect &domain, FlatnessEvaluator &measure,
                           double tolerance) const;
};

// Owns copies of its curves' data: later changes of the curve plug-ins reach
// the surface only at its next reading.
struct NurbsTrimRegionData {
  std::vector<NurbsCurveData> outerLoop;
  std::vector<std::vector<NurbsCurveData>> innerLoops;
};

// The closed polylines of a region's outer boundary and of its hole j; the
// first point of every curve is dropped, so a closed chain of curves repeats
// no point. sampleInnerLoop does not use domain.
void sampleOuterLoop(const std::vector<NurbsCurveData> &curves, TrimLoop &out, const TrimDomainRect &domain,
                     FlatnessEvaluator &measure, double tolerance);
void sampleInnerLoop(const NurbsTrimRegionData &region, TrimLoop &out, int innerIndex, const TrimDomainRect &domain,
                     FlatnessEvaluator &measure, double tolerance);

} // namespace LUtils
