// NurbsWorkArray: one B-spline curve in homogeneous form over double surface
// points (HomogeneousPoint) or float trim-curve points (Vector: x·w, y·w, w),
// with its de Boor kernel, derivative curve and knot-insertion split.
#pragma once

#include <vector>

#include "plugins/geometry/base/nurbs/homogeneous_point.h"

namespace LUtils {

// Every parameter comparison of the NURBS code uses this absolute tolerance.
constexpr double kNurbsParamTolerance = 1e-12;

// The default knots of a curve of lastCv + 1 control points: clamped uniform
// (end knots repeated degree + 1 times, integers between) or, with uniform,
// knot i = i. Writes lastCv + degree + 2 values.
void fillDefaultKnots(double *knots, int degree, int lastCv, bool uniform);

// A curve is set up (default knots), its points and real knots are copied in,
// and then it is only read; evaluation keeps its scratch on the caller's
// stack, so one curve may be evaluated from any number of threads at once.
// Invariant: lastKnot = lastCv + degree + 1, knots non-decreasing.
template <class P> class NurbsWorkArray {
public:
  std::vector<P> cvs;
  int cvCount = 0;
  int lastCv = -1;
  int lastKnot = 0;
  int degree = 0;
  std::vector<double> knots;

  // count control points of the given degree, default knots.
  void setup(int degree, int count, bool uniform);
  void freeValues();
  void clear();

  void getDomain(double &t0, double &t1) const;

  // The de Boor triangle at t: writes the knot span and whether t lies on its
  // knot (within the tolerance). table holds degree + 1 points; the result
  // is table[atKnot] (a degree-0 curve on a knot gives the piece that ends
  // there).
  void evalDeBoor(double t, int &span, int &atKnot, P *table) const;
  // cvs[0] at or before the first knot, cvs[lastCv] at or after the last,
  // the de Boor value between.
  P evalPoint(double t) const;
  // The hodograph, one degree lower: the derivatives of the weighted point
  // and of the weight. Knots repeated more than degree times give zero
  // derivative points there.
  void makeDerivative(NurbsWorkArray &out) const;
  // Knot insertion at t: left holds the part up to t, right the part from
  // t, both with end knots of full multiplicity at t. False (and both left
  // empty) when t has no span with a full set of control points.
  bool splitAt(double t, NurbsWorkArray &left, NurbsWorkArray &right) const;
};

// The de Boor blend of one control point type, shared by curves and by the
// surface's iso curves: table[j] (j = atKnot .. degree) holds the points of
// span - j on entry; the result is table[atKnot]. Doubles blend in double;
// float points take α in double, rounded, and blend in float.
void deBoorBlend(const double *knots, int degree, int span, int atKnot, double t, HomogeneousPoint *table);
void deBoorBlend(const double *knots, int degree, int span, int atKnot, double t, Vector *table);

// The span of t by bisection over knots[0 .. lastKnot]: the largest index
// below lastKnot whose knot is at most t + tolerance; atKnot is 1 when that
// knot is within the tolerance of t.
void findDeBoorSpan(const double *knots, int lastKnot, double t, int &span, int &atKnot);

// Scratch for a de Boor table: on the stack up to a degree no real scene
// reaches, else in a per-thread buffer that grows once, so evaluation does
// not allocate per call.
template <class P> class DeBoorTable {
public:
  explicit DeBoorTable(int degree);
  P *get() { return data; }

private:
  static constexpr int kStackPoints = 16;
  P local[kStackPoints];
  P *data;
};

extern template class NurbsWorkArray<HomogeneousPoint>;
extern template class NurbsWorkArray<Vector>;
extern template class DeBoorTable<HomogeneousPoint>;
extern template class DeBoorTable<Vector>;

} // namespace LUtils
