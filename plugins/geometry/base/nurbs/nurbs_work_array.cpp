// The de Boor kernel, the hodograph and the knot-insertion split of
// NurbsWorkArray, for both control point types.
#include "plugins/geometry/base/nurbs/nurbs_work_array.h"

#include <algorithm>

namespace LUtils {

namespace {

inline void blendInto(HomogeneousPoint &cur, const HomogeneousPoint &prev, double alpha) {
  const double beta = 1.0 - alpha;
  cur.x = beta * prev.x + alpha * cur.x;
  cur.y = beta * prev.y + alpha * cur.y;
  cur.z = beta * prev.z + alpha * cur.z;
  cur.w = beta * prev.w + alpha * cur.w;
}

inline void blendInto(Vector &cur, const Vector &prev, double alpha) {
  const float a = float(alpha);
  const float b = float(1.0 - alpha);
  cur.x = b * prev.x + a * cur.x;
  cur.y = b * prev.y + a * cur.y;
  cur.z = b * prev.z + a * cur.z;
}

inline HomogeneousPoint scaledDifference(const HomogeneousPoint &a, const HomogeneousPoint &b, double f) {
  return HomogeneousPoint(f * (b.x - a.x), f * (b.y - a.y), f * (b.z - a.z), f * (b.w - a.w));
}

inline Vector scaledDifference(const Vector &a, const Vector &b, double f) {
  return Vector(float(f * (double(b.x) - double(a.x))), float(f * (double(b.y) - double(a.y))),
                float(f * (double(b.z) - double(a.z))));
}

// Boehm insertion on homogeneous points: the same blend as de Boor's, in the
// precision of the point type.
inline HomogeneousPoint insertBlend(const HomogeneousPoint &prev, const HomogeneousPoint &cur, double alpha) {
  HomogeneousPoint r = cur;
  blendInto(r, prev, alpha);
  return r;
}

inline Vector insertBlend(const Vector &prev, const Vector &cur, double alpha) {
  Vector r = cur;
  blendInto(r, prev, alpha);
  return r;
}

template <class P> void blendTable(const double *knots, int degree, int span, int atKnot, double t, P *table) {
  // The columns run backwards through the control points (column c holds
  // point span - c), so column c at level r blends columns c + 1 and c of
  // level r - 1; walking c upwards lets one array hold every level.
  for (int r = 1; r <= degree - atKnot; ++r) {
    for (int c = atKnot; c <= degree - r; ++c) {
      const int i = span - c;
      const double alpha = (t - knots[i]) / (knots[i + degree - r + 1] - knots[i]);
      blendInto(table[c], table[c + 1], alpha);
    }
  }
}

} // namespace

void fillDefaultKnots(double *knots, int degree, int lastCv, bool uniform) {
  const int lastKnot = lastCv + degree + 1;
  for (int i = 0; i <= lastKnot; ++i) {
    if (uniform) knots[i] = double(i);
    else if (i <= degree) knots[i] = 0.0;
    else if (i < lastKnot - degree) knots[i] = double(i - degree);
    else knots[i] = double(lastCv - degree + 1);
  }
}

void findDeBoorSpan(const double *knots, int lastKnot, double t, int &span, int &atKnot) {
  int lo = 0;
  int hi = lastKnot;
  if (hi > 1) {
    while (hi != lo + 1) {
      const int mid = (lo + hi) / 2;
      if (knots[mid] > t + kNurbsParamTolerance) hi = mid;
      else lo = mid;
    }
  }
  span = lo;
  const double d = knots[span] - t;
  atKnot = (-kNurbsParamTolerance < d && d < kNurbsParamTolerance) ? 1 : 0;
}

void deBoorBlend(const double *knots, int degree, int span, int atKnot, double t, HomogeneousPoint *table) {
  blendTable(knots, degree, span, atKnot, t, table);
}

void deBoorBlend(const double *knots, int degree, int span, int atKnot, double t, Vector *table) {
  blendTable(knots, degree, span, atKnot, t, table);
}

template <class P> DeBoorTable<P>::DeBoorTable(int degree) : data(local) {
  const int n = degree + 1;
  if (n > kStackPoints) {
    thread_local std::vector<P> spare;
    if (int(spare.size()) < n) spare.resize(size_t(n));
    data = spare.data();
  }
}

template <class P> void NurbsWorkArray<P>::setup(int degree_, int count, bool uniform) {
  // assign keeps the storage of an earlier setup: a curve reused per row of
  // a split does not allocate again.
  degree = degree_;
  cvCount = std::max(count, 0);
  lastCv = cvCount - 1;
  lastKnot = degree + cvCount;
  cvs.assign(size_t(cvCount), P());
  knots.assign(size_t(std::max(lastKnot + 1, 0)), 0.0);
  if (!knots.empty()) fillDefaultKnots(knots.data(), degree, lastCv, uniform);
}

template <class P> void NurbsWorkArray<P>::freeValues() {
  cvs.clear();
  cvs.shrink_to_fit();
  cvCount = 0;
}

template <class P> void NurbsWorkArray<P>::clear() {
  freeValues();
  knots.clear();
  knots.shrink_to_fit();
  lastCv = -1;
  lastKnot = 0;
  degree = 0;
}

template <class P> void NurbsWorkArray<P>::getDomain(double &t0, double &t1) const {
  t0 = knots[size_t(degree)];
  t1 = knots[size_t(lastKnot - degree)];
}

template <class P> void NurbsWorkArray<P>::evalDeBoor(double t, int &span, int &atKnot, P *table) const {
  findDeBoorSpan(knots.data(), lastKnot, t, span, atKnot);
  if (degree < atKnot) {
    // A step function on a knot: the piece that ends there.
    table[atKnot] = cvs[size_t(std::max(span - 1, 0))];
    return;
  }
  // Inside the domain the span always has degree + 1 points; outside it (an
  // unclamped curve asked beyond its domain) the span is pulled in so that
  // the triangle never reads past either end of the control points.
  const int k = std::min(std::max(span, degree), lastCv + atKnot);
  if (k - degree < 0 || k - atKnot > lastCv) {
    table[atKnot] = cvs[size_t(std::min(std::max(k - atKnot, 0), lastCv))];
    return;
  }
  for (int j = atKnot; j <= degree; ++j) table[j] = cvs[size_t(k - j)];
  deBoorBlend(knots.data(), degree, k, atKnot, t, table);
}

template <class P> P NurbsWorkArray<P>::evalPoint(double t) const {
  if (cvCount == 0) return P();
  if (knots[0] > t - kNurbsParamTolerance) return cvs[0];
  if (t > knots[size_t(lastKnot)] - kNurbsParamTolerance) return cvs[size_t(lastCv)];
  if (degree < 0 || degree > lastCv) {
    // Too few points for the degree: no triangle to run, and no table sized
    // by a degree that came from a scene.
    int span, atKnot;
    findDeBoorSpan(knots.data(), lastKnot, t, span, atKnot);
    return cvs[size_t(std::min(std::max(span - degree, 0), lastCv))];
  }
  DeBoorTable<P> table(degree);
  int span, atKnot;
  evalDeBoor(t, span, atKnot, table.get());
  return table.get()[atKnot];
}

template <class P> void NurbsWorkArray<P>::makeDerivative(NurbsWorkArray &out) const {
  const int p = degree;
  out.setup(p - 1, lastCv, false);
  for (int i = 1; i <= lastKnot - 1; ++i) out.knots[size_t(i - 1)] = knots[size_t(i)];
  for (int i = 0; i <= lastCv - 1; ++i) {
    const double span = knots[size_t(i + p + 1)] - knots[size_t(i + 1)];
    // A knot repeated more than degree times: the curve jumps there and has
    // no derivative; a zero keeps tangents finite.
    out.cvs[size_t(i)] = span == 0.0 ? P() : scaledDifference(cvs[size_t(i)], cvs[size_t(i + 1)], double(p) / span);
  }
}

template <class P> bool NurbsWorkArray<P>::splitAt(double t, NurbsWorkArray &left, NurbsWorkArray &right) const {
  const int p = degree;
  const int n = lastCv;
  const int m = lastKnot;
  int k = 0;
  if (m != 1) {
    int lo = 0, hi = m;
    while (hi != lo + 1) {
      const int mid = (lo + hi) / 2;
      if (knots[size_t(mid)] <= t + kNurbsParamTolerance && knots[size_t(mid)] - kNurbsParamTolerance < t) lo = mid;
      else hi = mid;
    }
    k = lo;
  }
  const double d = knots[size_t(k)] - t;
  const int s = (-kNurbsParamTolerance < d && d < kNurbsParamTolerance) ? 1 : 0;
  if (p < 1 || k - p < 0 || k - s > n || s > p) {
    left.clear();
    right.clear();
    return false;
  }
  const int r = p - s;

  // The refined polygon Q has n + 1 + r points; left takes Q[0 .. k - s] and
  // right Q[k - s .. n + r], so each point goes straight to its halves. work
  // holds one level of the insertion triangle, indexed by control point
  // (k - p .. k - s): p - s + 1 points, within a de Boor table of degree p.
  left.setup(p, k - s + 1, false);
  right.setup(p, n - k + p + 1, false);
  const int cut = k - s;
  auto put = [&](int i, const P &v) {
    if (i <= cut) left.cvs[size_t(i)] = v;
    if (i >= cut) right.cvs[size_t(i - cut)] = v;
  };
  for (int i = 0; i <= k - p; ++i) put(i, cvs[size_t(i)]);
  for (int i = k - s; i <= n; ++i) put(i + r, cvs[size_t(i)]);
  DeBoorTable<P> table(p);
  P *work = table.get();
  for (int i = k - p; i <= k - s; ++i) work[i - (k - p)] = cvs[size_t(i)];
  auto at = [&](int i) -> P & { return work[i - (k - p)]; };
  for (int j = 1; j <= r; ++j) {
    for (int i = k - s; i >= k - p + j; --i) {
      const double alpha = (t - knots[size_t(i)]) / (knots[size_t(i + p - j + 1)] - knots[size_t(i)]);
      at(i) = insertBlend(at(i - 1), at(i), alpha);
    }
    put(k - p + j, at(k - p + j));
    put(k - s + r - j, at(k - s));
  }
  for (int i = k - p + r; i <= k - s; ++i) put(i, at(i));

  for (int i = 0; i <= k - s; ++i) left.knots[size_t(i)] = knots[size_t(i)];
  for (int i = 0; i <= p; ++i) left.knots[size_t(k - s + 1 + i)] = t;
  for (int i = 0; i <= p; ++i) right.knots[size_t(i)] = t;
  for (int i = k + 1; i <= m; ++i) right.knots[size_t(p + 1 + i - (k + 1))] = knots[size_t(i)];
  return true;
}

template class NurbsWorkArray<HomogeneousPoint>;
template class NurbsWorkArray<Vector>;
template class DeBoorTable<HomogeneousPoint>;
template class DeBoorTable<Vector>;

} // namespace LUtils
