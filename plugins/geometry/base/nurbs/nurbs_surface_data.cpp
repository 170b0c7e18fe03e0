// Allocation, domain, rows and columns, splits and clamping of NurbsSurfaceData.
#include "plugins/geometry/base/nurbs/nurbs_surface_data.h"

#include <utility>

namespace LUtils {

// Holds the storage of a rational B-spline patch and cuts it in two by passing its rows or columns
// one by one through the curve split of NurbsWorkArray. allocate sizes the net and writes default
// knots, which a cut then replaces with its own. The midpoint splits, the splits at a given
// parameter and the clamping share one helper, so both directions follow the same path. Clamping
// is two such cuts, one at each end of the domain.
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

// With degree 3 and 5 points lastUKnot is 8, so the domain runs from knot 3 to knot 5: 3 to 5 for
// uniform knots, 0 to 2 for clamped ones. The v pair comes first, and swapped arguments would
// still compile.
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

// The cut is halfway in parameter, not in knot index. A failed split shows only as two empty
// patches.
void NurbsSurfaceData::splitU(NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  splitUAt((uKnots[size_t(uDegree)] + uKnots[size_t(lastUKnot - uDegree)]) * 0.5, left, right);
}

void NurbsSurfaceData::splitV(NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  splitVAt((vKnots[size_t(vDegree)] + vKnots[size_t(lastVKnot - vDegree)]) * 0.5, left, right);
}

namespace {

// Splits every curve of one direction (rows along u when inU, else columns
// along v) at t; the other direction's knots are copied unchanged.
bool splitAlong(const NurbsSurfaceData &s, bool inU, double t, NurbsSurfaceData &left, NurbsSurfaceData &right) {
  // Per-thread curves: their storage outlives the call, so the splits of a
  // tessellation do not allocate three curves each time.
  thread_local NurbsWorkArray<HomogeneousPoint> curve, l, r;
  const int lastOther = inU ? s.lastV : s.lastU;
  const int other = lastOther + 1;
  for (int k = 0; k <= lastOther; ++k) {
    if (inU) s.getRow(k, curve);
    else s.getColumn(k, curve);
    // Success depends on degree, knots and t, which the curves of one direction share, so a
    // failure comes on the first curve, before anything is allocated.
    if (!curve.splitAt(t, l, r)) {
      left = NurbsSurfaceData();
      right = NurbsSurfaceData();
      return false;
    }
    // The first split gives the point counts for all curves. The knots must be copied after
    // allocate, which fills in defaults.
    if (k == 0) {
      left.allocate(s.uDegree, s.vDegree, inU ? l.cvCount : other, inU ? other : l.cvCount, false, false);
      right.allocate(s.uDegree, s.vDegree, inU ? r.cvCount : other, inU ? other : r.cvCount, false, false);
      (inU ? left.uKnots : left.vKnots) = l.knots;
      (inU ? right.uKnots : right.vKnots) = r.knots;
    }
    for (int i = 0; i < l.cvCount; ++i)
      (inU ? left.cvs[size_t(i)][size_t(k)] : left.cvs[size_t(k)][size_t(i)]) = l.cvs[size_t(i)];
    for (int i = 0; i < r.cvCount; ++i)
      (inU ? right.cvs[size_t(i)][size_t(k)] : right.cvs[size_t(k)][size_t(i)]) = r.cvs[size_t(i)];
  }
  (inU ? left.vKnots : left.uKnots) = inU ? s.vKnots : s.uKnots;
  (inU ? right.vKnots : right.uKnots) = inU ? s.vKnots : s.uKnots;
  // With no curves to split the loop never ran and nothing was allocated, hence false.
  return lastOther >= 0;
}

} // namespace

bool NurbsSurfaceData::splitVAt(double t, NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  return splitAlong(*this, false, t, left, right);
}

bool NurbsSurfaceData::splitUAt(double t, NurbsSurfaceData &left, NurbsSurfaceData &right) const {
  return splitAlong(*this, true, t, left, right);
}

bool NurbsSurfaceData::isEvaluable() const {
  if (uDegree < 1 || vDegree < 1 || lastU < uDegree || lastV < vDegree) return false;
  if (int(cvs.size()) != lastU + 1 || lastUKnot != uDegree + lastU + 1 || lastVKnot != vDegree + lastV + 1)
    return false;
  for (const auto &row : cvs)
    if (int(row.size()) != lastV + 1) return false;
  if (int(uKnots.size()) != lastUKnot + 1 || int(vKnots.size()) != lastVKnot + 1) return false;
  // The negated comparison also rejects NaN knots, which a plain less-than test would let through.
  for (size_t i = 1; i < uKnots.size(); ++i)
    if (!(uKnots[i] >= uKnots[i - 1])) return false;
  for (size_t i = 1; i < vKnots.size(); ++i)
    if (!(vKnots[i] >= vKnots[i - 1])) return false;
  return true;
}

// Keeps the right part of a cut at uMin, then the left part of a cut at uMax. Uniform cubic knots
// 0 to 8 become 3 3 3 3 4 5 6 7 8, then 3 3 3 3 4 5 5 5 5.
void clampSurfaceU(NurbsSurfaceData &surface) {
  double vMin, vMax, uMin, uMax;
  surface.getDomain(vMin, vMax, uMin, uMax);
  NurbsSurfaceData left, right, rest;
  if (!surface.splitUAt(uMin, left, right)) return;
  NurbsSurfaceData cut;
  // The surface is replaced only after both cuts succeed, so a failure here leaves it as it was.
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
