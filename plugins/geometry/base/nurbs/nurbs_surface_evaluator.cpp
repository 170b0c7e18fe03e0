// Iso-curve de Boor runs and the point, tangent and normal evaluation of
// NurbsSurfaceEvaluator.
#include "plugins/geometry/base/nurbs/nurbs_surface_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace LUtils {

namespace {

using Curve = NurbsWorkArray<HomogeneousPoint>;

// A control curve at its inner parameter: end shortcuts, else de Boor.
inline HomogeneousPoint evalControl(const Curve &c, double t) { return c.evalPoint(t); }

// Quotient rule for S = A / w: the derivative is (A' - w' S) / w. With A'.x = 4, w' = 1, S.x = 2
// and w = 2 it gives 1.
inline Vector tangentOf(const HomogeneousPoint &d, const Vector &s, float w) {
  const float dw = float(d.w);
  return Vector((float(d.x) - s.x * dw) / w, (float(d.y) - s.y * dw) / w, (float(d.z) - s.z * dw) / w);
}

} // namespace

void NurbsIsoCurve::setup(int degree_, int count, bool uniform) {
  degree = degree_;
  lastControl = count - 1;
  lastKnot = degree + count;
  knots.assign(size_t(std::max(lastKnot + 1, 0)), 0.0);
  if (!knots.empty()) fillDefaultKnots(knots.data(), degree, lastControl, uniform);
}

// Same scheme as the curve version in NurbsWorkArray, except that each control point is first
// computed by evaluating a control curve at innerParam, which must therefore be set beforehand.
HomogeneousPoint NurbsIsoCurve::evalDeBoor(double s) const {
  int span, atKnot;
  findDeBoorSpan(knots.data(), lastKnot, s, span, atKnot);
  const std::vector<Curve> &c = *controls;
  if (degree < atKnot) return evalControl(c[size_t(std::max(span - 1, 0))], innerParam);
  // Keeps the control curves read within the array for s outside the domain.
  const int k = std::min(std::max(span, degree), lastControl + atKnot);
  // Reached when there are fewer than degree + 1 control curves; the nearest one stands in for the
  // blend.
  if (k - degree < 0 || k - atKnot > lastControl)
    return evalControl(c[size_t(std::min(std::max(k - atKnot, 0), lastControl))], innerParam);
  DeBoorTable<HomogeneousPoint> table(degree);
  HomogeneousPoint *t = table.get();
  // Slots run backwards through the control curves, as deBoorBlend expects. For a cubic with k = 5
  // they are curves 5, 4, 3, 2; on a knot slot 0 is skipped and only 4, 3, 2 are evaluated.
  for (int j = atKnot; j <= degree; ++j) t[j] = evalControl(c[size_t(k - j)], innerParam);
  deBoorBlend(knots.data(), degree, k, atKnot, s, t);
  return t[atKnot];
}

// These pointers refer to this object's own vectors, so a copied evaluator would read another's
// curves. init reassigns the contents, not the vector objects, and the pointers stay valid.
NurbsSurfaceEvaluator::NurbsSurfaceEvaluator() {
  isoU.controls = &columns;
  isoDu.controls = &uDerivRows;
  isoDv.controls = &vDerivColumns;
}

void NurbsSurfaceEvaluator::init(const NurbsSurfaceData &surface) {
  const int nu = surface.lastU + 1;
  const int nv = surface.lastV + 1;
  isoU.setup(surface.uDegree, nu, false);
  isoU.knots = surface.uKnots;
  columns.assign(size_t(nu), Curve());
  for (int i = 0; i < nu; ++i) surface.getColumn(i, columns[size_t(i)]);
  Curve temp;
  uDerivRows.assign(size_t(nv), Curve());
  for (int j = 0; j < nv; ++j) {
    surface.getRow(j, temp);
    // Differentiating a row lowers its degree in u only. The results are still blended across v,
    // which is why isoDu takes the v degree and v knots.
    temp.makeDerivative(uDerivRows[size_t(j)]);
  }
  vDerivColumns.assign(size_t(nu), Curve());
  for (int i = 0; i < nu; ++i) {
    surface.getColumn(i, temp);
    temp.makeDerivative(vDerivColumns[size_t(i)]);
  }
  isoDu.setup(surface.vDegree, nv, false);
  isoDu.knots = surface.vKnots;
  isoDv.setup(surface.uDegree, nu, false);
  isoDv.knots = surface.uKnots;
}

HomogeneousPoint NurbsSurfaceEvaluator::evalPoint(double u, double v) {
  isoU.innerParam = v;
  // Returning the end curve directly is exact only when the end knots have full multiplicity. It
  // also catches u below the first knot.
  if (isoU.knots[0] > u - kNurbsParamTolerance) return evalControl(columns.front(), v);
  if (u > isoU.knots[size_t(isoU.lastKnot)] - kNurbsParamTolerance) return evalControl(columns.back(), v);
  return isoU.evalDeBoor(u);
}

void NurbsSurfaceEvaluator::evalNormal(double u, double v, Vector &normal, Vector &dPdu, Vector &dPdv) {
  isoDu.innerParam = u;
  HomogeneousPoint au;
  if (isoDu.knots[0] > v - kNurbsParamTolerance) au = evalControl(uDerivRows.front(), u);
  else if (v > isoDu.knots[size_t(isoDu.lastKnot)] - kNurbsParamTolerance) au = evalControl(uDerivRows.back(), u);
  else au = isoDu.evalDeBoor(v);

  // Writes only isoU's inner parameter, so the derivative curves are undisturbed. The point and
  // its weight serve both tangents.
  const HomogeneousPoint a = evalPoint(u, v);
  const Vector s = dehomogenize(a);
  const float w = float(a.w);
  dPdu = tangentOf(au, s, w);

  isoDv.innerParam = v;
  HomogeneousPoint av;
  if (isoDv.knots[0] > u - kNurbsParamTolerance) av = evalControl(vDerivColumns.front(), v);
  else if (u > isoDv.knots[size_t(isoDv.lastKnot)] - kNurbsParamTolerance) av = evalControl(vDerivColumns.back(), v);
  else av = isoDv.evalDeBoor(u);
  dPdv = tangentOf(av, s, w);

  const double ax = dPdu.x, ay = dPdu.y, az = dPdu.z;
  const double bx = dPdv.x, by = dPdv.y, bz = dPdv.z;
  // The order dPdu × dPdv fixes which side the normal points to; swapping the factors would flip
  // it.
  const Vector n(float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx));
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // The negated test catches NaN as well as zero. Both tangents are already written and stay
  // usable by the caller.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    normal = Vector(0.0f, 0.0f, 0.0f);
    return;
  }
  normal = Vector(n.x / length, n.y / length, n.z / length);
}

bool checkOrReport(bool ok, const char *text) {
  if (ok) return true;
  std::printf("FAIL: %s\n", text ? text : "");
  return false;
}

} // namespace LUtils
