// Trim curves to parameter-plane polylines: adaptive refinement against a
// flatness measure on the surface, border rectangles for straight curves on
// the domain edge, and the cut of a single outer curve at its C0 joints.
#include <cmath>
#include <iterator>
#include <list>

#include "plugins/geometry/base/nurbs/flatness_evaluator.h"
#include "plugins/geometry/base/nurbs/nurbs_curve_data.h"
#include "plugins/geometry/base/nurbs/nurbs_work_array.h"

namespace LUtils {

namespace {

struct TrimSample {
  double t;
  Vector p;
};

// Refinement never splits an interval shorter than this share of the curve's
// domain, and stops growing a curve at kMaxTrimSamples: a tolerance of 0 or
// less would otherwise refine without end, and the loops' self-intersection
// test is quadratic in their length. Pixel tolerances need far fewer.
constexpr double kMinTrimStep = 1e-9;
constexpr size_t kMaxTrimSamples = 1024;

inline bool nearlyEqual(double a, double b) {
  const double d = a - b;
  return -kNurbsParamTolerance < d && d < kNurbsParamTolerance;
}

inline Point2d planePoint(const Vector &p) { return Point2d(double(p.x / p.z), double(p.y / p.z)); }

// Straight on the stored (x·w, y·w) components, as the border test compares
// them.
bool cvsAreStraight(const Vector *cvs, int n) {
  if (n < 2) return false;
  const Vector &first = cvs[0], &last = cvs[n - 1];
  const double dx = double(last.x - first.x);
  if (std::fabs(dx) >= kNurbsParamTolerance) {
    const double slope = double(last.y - first.y) / dx;
    for (int i = 1; i < n - 1; ++i) {
      const double ix = double(cvs[i].x - first.x);
      if (std::fabs(ix) < kNurbsParamTolerance) return false;
      if (!(std::fabs(double(cvs[i].y - first.y) / ix - slope) < kNurbsParamTolerance)) return false;
    }
    return true;
  }
  for (int i = 1; i < n - 1; ++i)
    if (!(std::fabs(double(cvs[i].x - first.x)) < kNurbsParamTolerance)) return false;
  return true;
}

// The outward rectangle of a straight run from first to last; false when the
// run does not lie on the border.
bool borderRectangle(const Vector &first, const Vector &last, const TrimDomainRect &d, TrimLoop &out) {
  double dX = 0.0, dY = 0.0;
  const double fx = first.x, fy = first.y, lx = last.x, ly = last.y;
  if (nearlyEqual(fx, d.xMin) && nearlyEqual(lx, d.xMin)) dX = -1.0;
  if (nearlyEqual(fx, d.xMax) && nearlyEqual(lx, d.xMax)) dX = 1.0;
  if (nearlyEqual(fy, d.yMin) && nearlyEqual(ly, d.yMin)) dY = -1.0;
  if (nearlyEqual(fy, d.yMax) && nearlyEqual(ly, d.yMax)) dY = 1.0;
  if (dX == 0.0 && dY == 0.0) return false;
  out.assign({Point2d(fx, fy), Point2d(fx + dX, fy + dY), Point2d(lx + dX, ly + dY), Point2d(lx, ly)});
  return true;
}

void appendAllButFirst(TrimLoop &out, const TrimLoop &piece) {
  if (piece.size() > 1) out.insert(out.end(), piece.begin() + 1, piece.end());
}

} // namespace

void NurbsCurveData::sampleAdaptive(TrimLoop &out, FlatnessEvaluator &measure, double tolerance,
                                    const std::vector<Vector> &cvList, const std::vector<double> &knotList) const {
  out.clear();
  const int n = int(cvList.size());
  if (degree < 1 || n < degree + 1) return;
  NurbsWorkArray<Vector> curve;
  curve.setup(degree, n, false);
  for (int i = 0; i < n; ++i) curve.cvs[i] = cvList[i];
  for (int i = 0; i <= curve.lastKnot && i < int(knotList.size()); ++i) curve.knots[i] = knotList[i];
  double t0, t1;
  curve.getDomain(t0, t1);

  std::list<TrimSample> samples;
  for (int i = 0; i <= 10; ++i) {
    const double t = (double(i) / 10.0) * (t1 - t0) + t0;
    samples.push_back({t, curve.evalPoint(t)});
  }
  const double minStep = kMinTrimStep * (t1 - t0);
  bool inserted = true;
  while (inserted && samples.size() < kMaxTrimSamples) {
    inserted = false;
    auto prev = samples.begin();
    for (auto cur = std::next(prev); cur != samples.end() && samples.size() < kMaxTrimSamples; prev = cur, ++cur) {
      const double dt = cur->t - prev->t;
      if (!(dt > minStep)) continue;
      const double tA = prev->t + dt * 0.3333333333333333;
      const double tB = cur->t - dt * 0.3333333333333333;
      const Vector pA = curve.evalPoint(tA), pB = curve.evalPoint(tB);
      // A NaN measure compares false: it counts as flat.
      const double eA = measure.evaluate(prev->p, cur->p, pA);
      const double eB = measure.evaluate(prev->p, cur->p, pB);
      if (eA >= tolerance) {
        samples.insert(cur, {tA, pA});
        inserted = true;
      }
      if (eB >= tolerance) {
        samples.insert(cur, {tB, pB});
        inserted = true;
      }
    }
  }
  out.reserve(samples.size());
  for (const TrimSample &s : samples) out.push_back(planePoint(s.p));
}

void NurbsCurveData::sampleStraightOnBorder(TrimLoop &out, const TrimDomainRect &domain) const {
  out.clear();
  const int n = int(cvs.size());
  if (n < degree + 1 || !cvsAreStraight(cvs.data(), n)) return;
  TrimLoop rect;
  if (borderRectangle(cvs[0], cvs[n - 1], domain, rect)) out = rect;
}

void NurbsCurveData::sampleSplitAtJoints(TrimLoop &out, const TrimDomainRect &domain, FlatnessEvaluator &measure,
                                         double tolerance) const {
  out.clear();
  const int n = int(cvs.size());
  if (degree < 1 || n < degree + 1) return;

  // A run of exactly `degree` equal interior knots is a C0 joint; the leading
  // run is the curve's start, never a joint, even when unclamped.
  std::vector<double> knots;
  std::vector<int> joints;
  knots.reserve(knotVector.size() + 8);
  double prevValue = 0.0;
  int run = 0;
  bool leading = true;
  for (size_t i = 0; i < knotVector.size(); ++i) {
    const double k = knotVector[i];
    if (i > 0 && nearlyEqual(k, prevValue)) {
      ++run;
    } else {
      if (i > 0) {
        if (run == degree && !leading) {
          knots.push_back(prevValue);
          joints.push_back(int(knots.size()) - 1);
        }
        leading = false;
      }
      run = 1;
      prevValue = k;
    }
    knots.push_back(k);
  }

  TrimLoop piece;
  if (joints.empty()) {
    sampleAdaptive(piece, measure, tolerance, cvs, knotVector);
    appendAllButFirst(out, piece);
    return;
  }
  int c0 = 0, k0 = 0;
  for (size_t j = 0; j <= joints.size(); ++j) {
    const bool last = j == joints.size();
    const int c1 = last ? n - 1 : joints[j] - (degree + 1) - int(j);
    const int k1 = last ? int(knots.size()) - 1 : joints[j];
    if (c1 < c0 || c1 >= n || k0 < 0 || k1 < k0) break;
    const int count = c1 - c0 + 1;
    if (!cvsAreStraight(cvs.data() + c0, count)) {
      const std::vector<Vector> pieceCvs(cvs.begin() + c0, cvs.begin() + c1 + 1);
      const std::vector<double> pieceKnots(knots.begin() + k0, knots.begin() + k1 + 1);
      sampleAdaptive(piece, measure, tolerance, pieceCvs, pieceKnots);
    } else if (!borderRectangle(cvs[c0], cvs[c1], domain, piece)) {
      piece.clear();
      for (int i = c0; i <= c1; ++i) piece.push_back(planePoint(cvs[i]));
    }
    appendAllButFirst(out, piece);
    c0 = c1;
    k0 = k1 - degree;
  }
}

void sampleOuterLoop(const std::vector<NurbsCurveData> &curves, TrimLoop &out, const TrimDomainRect &domain,
                     FlatnessEvaluator &measure, double tolerance) {
  out.clear();
  if (curves.size() == 1) {
    curves[0].sampleSplitAtJoints(out, domain, measure, tolerance);
    return;
  }
  TrimLoop piece;
  for (const NurbsCurveData &c : curves) {
    c.sampleStraightOnBorder(piece, domain);
    if (piece.empty()) c.sampleAdaptive(piece, measure, tolerance, c.cvs, c.knotVector);
    appendAllButFirst(out, piece);
  }
}

void sampleInnerLoop(const NurbsTrimRegionData &region, TrimLoop &out, int innerIndex, const TrimDomainRect &domain,
                     FlatnessEvaluator &measure, double tolerance) {
  (void)domain;
  out.clear();
  if (innerIndex < 0 || innerIndex >= int(region.innerLoops.size())) return;
  TrimLoop piece;
  for (const NurbsCurveData &c : region.innerLoops[innerIndex]) {
    c.sampleAdaptive(piece, measure, tolerance, c.cvs, c.knotVector);
    appendAllButFirst(out, piece);
  }
}

} // namespace LUtils
