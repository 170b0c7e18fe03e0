// NurbsSurfaceData: a rational B-spline patch (control net in rows along u,
// knots in u and v) with its knot-insertion splits and the clamping of a
// direction whose knots were generated uniform.
#pragma once

#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_work_array.h"

namespace LUtils {

// Filled once by the compile (or by a split), then read-only and shared by
// every render thread's evaluator. cvs[i][j] is P[i][j] times its weight,
// with the weight last; i runs along u (degree uDegree), j along v.
class NurbsSurfaceData {
public:
  std::vector<std::vector<HomogeneousPoint>> cvs;
  int uDegree = 0;
  int vDegree = 0;
  int lastU = -1;
  int lastV = -1;
  int lastUKnot = 0;
  int lastVKnot = 0;
  std::vector<double> uKnots;
  std::vector<double> vKnots;

  // Replaces everything with nu × nv zero points of the given degrees and the
  // default knots of each direction (uniform, or clamped uniform).
  void allocate(int degreeU, int degreeV, int nu, int nv, bool uniformU, bool uniformV);
  // The parameter domain, in this argument order.
  void getDomain(double &vMin, double &vMax, double &uMin, double &uMax) const;
  // The curve along v through row i, and along u through column j.
  void getColumn(int i, NurbsWorkArray<HomogeneousPoint> &curve) const;
  void getRow(int j, NurbsWorkArray<HomogeneousPoint> &curve) const;

  // Splits at the middle of the domain in u (v). left and right are
  // overwritten; this patch is not changed.
  void splitU(NurbsSurfaceData &left, NurbsSurfaceData &right) const;
  void splitV(NurbsSurfaceData &left, NurbsSurfaceData &right) const;
  // Splits at t: left up to t, right from t. False when t has no full span
  // (the results are then empty).
  bool splitUAt(double t, NurbsSurfaceData &left, NurbsSurfaceData &right) const;
  bool splitVAt(double t, NurbsSurfaceData &left, NurbsSurfaceData &right) const;

  // Whether the shape is one the evaluator can run on: degrees of at least 1,
  // at least degree + 1 control points in each direction, rows of equal
  // length and knot vectors of the right length that never decrease.
  bool isEvaluable() const;
};

// Cuts the surface to its domain in u (v), so that its end knots reach full
// multiplicity and the evaluator's end shortcuts hold.
void clampSurfaceU(NurbsSurfaceData &surface);
void clampSurfaceV(NurbsSurfaceData &surface);

} // namespace LUtils
