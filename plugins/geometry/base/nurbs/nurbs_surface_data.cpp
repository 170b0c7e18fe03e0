// Allocation, domain, rows and columns, splits and clamping of NurbsSurfaceData.
#include "plugins/geometry/base/nurbs/nurbs_surface_data.h"

#include <utility>

namespace LUtils {

void NurbsSurfaceData::allocate(int degreeU, int degreeV, int nu, int nv, bool uniformU, bool uniformV) {
  uDegree = degreeU;
  vDegree = degreeV;
  lastU = nu - 1;
  lastV = nv - 1;
  lastUKnot = degreeU + nu;
  lastVKnot = degreeV + nv;
  cvs.assign(size_t(nu), std::vector<HomogeneousPoint>(size_t(nv)));
  uKnots.assign(size_t(lastUKnot + 1), 0.0);
  vKnots.assign(size_t(lastVKnot + 1), 0.0);
  fillDefaultKnots(uKnots.data(), uDegree, lastU, uniformU);
  fillDefaultKnots(vKnots.data(), vDegree, lastV, uniformV);
}

void NurbsSurfaceData::getDomain(double &vMin, double &vMax, double &uMin, double &uMax) const {
  vMin = vKnots[size_t(vDegree)];
  vMax = vKnots[size_t(lastVKnot - vDegree)];
  uMin = uKnots[size_t(uDegree)];
  uMax = uKnots[size_t(lastUKnot - uDegree)];
}

void NurbsSurfaceData::getColumn(int i, NurbsWorkArray<HomogeneousPoint> &curve) const {
  curve.setup(vDegree, lastV + 1, false);
  for (int j = 0; j <= lastV; ++j) curve.cvs[size_t(j)] = cvs[size_t(i)][size_t(j)];
  curve.knots = vKnots;
}

void NurbsSurfaceData::getRow(int j, NurbsWorkArray<HomogeneousPoint> &curve) const {
  curve.setup(uDegree, lastU + 1, false);
  for (int i = 0; i <= lastU; ++i) curve.cvs[size_t(i)] = cvs[size_t(i)][size_t(j)];
  curve.knots = uKnots;
}

void NurbsSurfaceData::splitU(NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  splitUAt((uKnots[size_t(uDegree)] + uKnots[size_t(lastUKnot - uDegree)]) * 0.5, left, right);
}

void NurbsSurfaceData::splitV(NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  splitVAt((vKnots[size_t(vDegree)] + vKnots[size_t(lastVKnot - vDegree)]) * 0.5, left, right);
}

bool NurbsSurfaceData::splitVAt(double t, NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  NurbsWorkArray<HomogeneousPoint> curve, l, r;
  for (int i = 0; i <= lastU; ++i) {
    getColumn(i, curve);
    if (!curve.splitAt(t, l, r)) {
      left = NurbsSurfaceData();
      right = NurbsSurfaceData();
      return false;
    }
    if (i == 0) {
      left.allocate(uDegree, vDegree, lastU + 1, l.cvCount, false, false);
      right.allocate(uDegree, vDegree, lastU + 1, r.cvCount, false, false);
      left.vKnots = l.knots;
      right.vKnots = r.knots;
    }
    left.cvs[size_t(i)] = l.cvs;
    right.cvs[size_t(i)] = r.cvs;
  }
  left.uKnots = uKnots;
  right.uKnots = uKnots;
  return lastU >= 0;
}

bool NurbsSurfaceData::splitUAt(double t, NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  NurbsWorkArray<HomogeneousPoint> curve, l, r;
  for (int j = 0; j <= lastV; ++j) {
    getRow(j, curve);
    if (!curve.splitAt(t, l, r)) {
      left = NurbsSurfaceData();
      right = NurbsSurfaceData();
      return false;
    }
    if (j == 0) {
      left.allocate(uDegree, vDegree, l.cvCount, lastV + 1, false, false);
      right.allocate(uDegree, vDegree, r.cvCount, lastV + 1, false, false);
      left.uKnots = l.knots;
      right.uKnots = r.knots;
    }
    for (int i = 0; i < l.cvCount; ++i) left.cvs[size_t(i)][size_t(j)] = l.cvs[size_t(i)];
    for (int i = 0; i < r.cvCount; ++i) right.cvs[size_t(i)][size_t(j)] = r.cvs[size_t(i)];
  }
  left.vKnots = vKnots;
  right.vKnots = vKnots;
  return lastV >= 0;
}

bool NurbsSurfaceData::isEvaluable() const {
  if (uDegree < 1 || vDegree < 1 || lastU < uDegree || lastV < vDegree) return false;
  if (int(cvs.size()) != lastU + 1 || lastUKnot != uDegree + lastU + 1 || lastVKnot != vDegree + lastV + 1)
    return false;
  for (const auto &row : cvs)
    if (int(row.size()) != lastV + 1) return false;
  if (int(uKnots.size()) != lastUKnot + 1 || int(vKnots.size()) != lastVKnot + 1) return false;
  for (size_t i = 1; i < uKnots.size(); ++i)
    if (!(uKnots[i] >= uKnots[i - 1])) return false;
  for (size_t i = 1; i < vKnots.size(); ++i)
    if (!(vKnots[i] >= vKnots[i - 1])) return false;
  return true;
}

void clampSurfaceU(NurbsSurfaceData &surface) {
  double vMin, vMax, uMin, uMax;
  surface.getDomain(vMin, vMax, uMin, uMax);
  NurbsSurfaceData left, right, rest;
  if (!surface.splitUAt(uMin, left, right)) return;
  NurbsSurfaceData cut;
  if (!right.splitUAt(uMax, cut, rest)) return;
  surface = std::move(cut);
}

void clampSurfaceV(NurbsSurfaceData &surface) {
  double vMin, vMax, uMin, uMax;
  surface.getDomain(vMin, vMax, uMin, uMax);
  NurbsSurfaceData left, right, rest;
  if (!surface.splitVAt(vMin, left, right)) return;
  NurbsSurfaceData cut;
  if (!right.splitVAt(vMax, cut, rest)) return;
  surface = std::move(cut);
}

} // namespace LUtils
