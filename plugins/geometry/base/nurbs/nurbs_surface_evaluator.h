// NurbsSurfaceEvaluator: points, unit normals and partial derivatives of a
// NurbsSurfaceData, one evaluator per render thread; NurbsIsoCurve, the
// surface seen as a curve whose control points are curves.
#pragma once

#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_surface_data.h"

namespace LUtils {

// One direction of the surface: a B-spline over the control curves in
// controls, each evaluated at innerParam before the outer de Boor run.
// innerParam is scratch written by the owning evaluator before every use.
class NurbsIsoCurve {
public:
  const std::vector<NurbsWorkArray<HomogeneousPoint>> *controls = nullptr;
  double innerParam = 0.0;
  int lastControl = -1;
  int lastKnot = 0;
  int degree = 0;
  std::vector<double> knots;

  void setup(int degree, int count, bool uniform);
  // The iso curve's de Boor value at s (no end shortcuts).
  HomogeneousPoint evalDeBoor(double s) const;
};

// Built once per compile from the final (clamped) surface; afterwards every
// evaluation runs without heap allocation. Not reentrant: each call writes
// the inner parameters of its iso curves, so each thread uses its own.
class NurbsSurfaceEvaluator {
public:
  NurbsSurfaceEvaluator();
  NurbsSurfaceEvaluator(const NurbsSurfaceEvaluator &) = delete;
  NurbsSurfaceEvaluator &operator=(const NurbsSurfaceEvaluator &) = delete;

  // The surface must be evaluable (NurbsSurfaceData::isEvaluable).
  void init(const NurbsSurfaceData &surface);

  // The homogeneous point at (u, v); callers divide with dehomogenize or
  // dehomogenizeChecked.
  HomogeneousPoint evalPoint(double u, double v);
  // The unit normal dPdu × dPdv and the two partial derivatives of the
  // rational surface. A zero or non-finite cross product (a pole, a
  // degenerate edge) gives the zero normal, which callers replace by their
  // triangle's own.
  void evalNormal(double u, double v, Vector &normal, Vector &dPdu, Vector &dPdv);

  std::vector<NurbsWorkArray<HomogeneousPoint>> columns;
  NurbsIsoCurve isoU;
  std::vector<NurbsWorkArray<HomogeneousPoint>> vDerivColumns;
  std::vector<NurbsWorkArray<HomogeneousPoint>> uDerivRows;
  NurbsIsoCurve isoDu;
  NurbsIsoCurve isoDv;
};

// False, after "FAIL: <text>" on standard output, when ok is false.
bool checkOrReport(bool ok, const char *text);

} // namespace LUtils
