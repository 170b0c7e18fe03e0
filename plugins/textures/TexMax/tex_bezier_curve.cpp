// The curve: end rules, the bisection on a segment's power form, the lazily
// filled table over the input range and the bounds it holds.
#include "plugins/textures/TexMax/tex_bezier_curve.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace LumoTextures {

namespace {

// Below this an entry is not yet computed.
constexpr float bezierUnset = -1e18f;

} // namespace

// Remaps a float input through a curve of cubic Bezier segments. frameBegin snapshots the points,
// their x range and the input's bounds, and sets up an empty table that render threads fill on
// demand. A lookup applies the end rules first, then interpolates between two table entries or
// solves the segment directly. frameEnd frees the table, so lookups that use it belong between the
// two calls.
void TexBezierCurve::params(LumoSDK::Params<TexBezierCurve> p) {
  using T = TexBezierCurve;
  p.add("input_float", &T::inputFloat, "The input texture");
  p.add("points", &T::pointsParam, LumoSDK::emptyList(LUtils::paramtype_float),
        "The control points; 6 floats for each point: 2D coords of the point itself, and 2D coords of the left and "
        "right tangent.");
  p.add("types", &T::typesParam, LumoSDK::emptyList(LUtils::paramtype_int),
        "The type of the control points: 0 - free, 1 - bezier, 2- bezier smooth");
  p.add("num_bezier_points", &T::numBezierPoints, 256,
        "The number of precisely calculated points from bezier curves: default 256");
  p.add("use_end_tangents", &T::useEndTangents, false, "true to extrapolate beyound the control points");
}

void TexBezierCurve::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  const double t = frameTime(renderer);
  LUtils::LumoPluginParameter *pp = pointsParam.get(), *tp = typesParam.get();
  points = pp ? pp->getFloatList(t) : LUtils::FloatList();
  types = tp ? tp->getIntList(t) : LUtils::IntList();
  // Six floats make a point and an incomplete tail is dropped: 20 floats give 3 points.
  pointCount = std::max(points.count, 0) / 6;
  minX = maxX = 0.0f;
  for (int i = 0; i < pointCount; i++) {
    minX = i ? std::min(minX, px(i)) : px(i);
    maxX = i ? std::max(maxX, px(i)) : px(i);
  }
  if (inputFloat) inputFloat->getTexFloatBounds(inputMin, inputMax);
  table.reset();
  tableSize = 0;
  // Fewer than two entries leave no step to interpolate over: the curve is
  // then evaluated directly.
  if (numBezierPoints >= 2) {
    const int n = std::min(numBezierPoints, maxTableEntries);
    // A failed allocation gives null instead of throwing; tableSize then stays 0 and curve()
    // evaluates segments directly.
    table.reset(new (std::nothrow) std::atomic<float>[size_t(n)]);
    if (table) {
      tableSize = n;
      for (int i = 0; i < tableSize; i++) table[size_t(i)].store(bezierUnset, std::memory_order_relaxed);
    }
  }
}

void TexBezierCurve::frameEnd(LumoRenderer *renderer) {
  LumoPluginInterface::frameEnd(renderer);
  table.reset();
  tableSize = 0;
}

// Needs at least two points, with x rising from point to point. The bisection finds the parameter
// t at which the segment's X reaches x and returns y at the last midpoint tried.
float TexBezierCurve::segment(float x) const {
  int k = 1;
  while (k < pointCount - 1 && x > px(k)) k++;
  const float *A = &points[6 * (k - 1)], *B = &points[6 * k];
  float c0[2] = {A[0], A[1]}, c1[2] = {A[0], A[1]}, c2[2] = {B[0], B[1]}, c3[2] = {B[0], B[1]};
  // Tangents are offsets from their point. A free point keeps its handle on itself; with both ends
  // free the segment is a straight line: from (0,0) to (10,5), t = 0.5 gives X = 5 and y = 2.5.
  if (typeAt(k - 1)) {
    c1[0] += A[4];
    c1[1] += A[5];
  }
  if (typeAt(k)) {
    c2[0] += B[2];
    c2[1] += B[3];
  }
  float C[2], Q[2], R[2];
  for (int j = 0; j < 2; j++) {
    C[j] = 3.0f * (c1[j] - c0[j]);
    Q[j] = 3.0f * (c2[j] - c1[j]) - C[j];
    R[j] = (c3[j] - c0[j]) - C[j] - Q[j];
  }
  float lo = 0.0f, hi = 1.0f, y = c0[1];
  // The interval halves each time, so the loop ends after 20 rounds, when 2^-20 first falls below
  // 1e-6.
  do {
    const float t = (lo + hi) / 2.0f;
    const float X = ((R[0] * t + Q[0]) * t + C[0]) * t + c0[0];
    y = ((R[1] * t + Q[1]) * t + C[1]) * t + c0[1];
    if (x > X) lo = t;
    else hi = t;
  } while (!(hi - lo < 1e-6f));
  return y;
}

float TexBezierCurve::tabled(float s) const {
  if (pointCount < 1) return s;
  if (pointCount == 1) return py(0);
  if (s < minX + 1e-6f) return py(0);
  if (s > maxX - 1e-6f) return py(pointCount - 1);
  return segment(s);
}

// s must be the input value that belongs to index i. Threads may compute the same entry at once,
// but they store the same value, so relaxed atomics are enough.
float TexBezierCurve::entry(int i, float s) const {
  float v = table[size_t(i)].load(std::memory_order_relaxed);
  if (v < -1e17f) {
    v = tabled(s);
    table[size_t(i)].store(v, std::memory_order_relaxed);
  }
  return v;
}

float TexBezierCurve::curve(float x) const {
  const int n = pointCount;
  if (n < 1) return x;
  if (n == 1) return py(0);
  if (x < minX + 1e-6f) {
    // Follows the left tangent's slope: for a first point (0,1) with left tangent (-2,-1), x = -4
    // gives 1 + (-1)(-4)/(-2) = -1. The zero test avoids dividing by a vertical tangent.
    if (useEndTangents && typeAt(0) && points[2] != 0.0f) return py(0) + points[3] * (x - px(0)) / points[2];
    return py(0);
  }
  if (x > maxX - 1e-6f) {
    const float *L = &points[6 * (n - 1)];
    if (useEndTangents && typeAt(n - 1) && L[4] != 0.0f) return L[1] + L[5] * (x - L[0]) / L[4];
    return L[1];
  }
  const float imin = inputMin, imax = inputMax;
  // Inputs outside the tabled range, and ranges too wide for the table to be useful, are solved
  // directly; the strict comparisons also keep an empty range from reaching the division below.
  if (!table || !(x > imin && x < imax) || imax - imin > 1e6f) return segment(x);
  const int N = tableSize;
  const float range = imax - imin, step = range / float(N - 1);
  const float f = ((x - imin) / range) * float(N - 1);
  const int i0 = std::max(int(std::floor(f)), 0);
  // With inputs from 0 to 1 and 5 entries, x = 0.3 gives f = 1.2, so entries 1 and 2 are blended
  // with weight 0.2. The cap keeps the upper index inside the table.
  const int i1 = std::min(i0 + 1, N - 1);
  const float x0 = float(i0) * step + imin, x1 = imin + float(i1) * step;
  const float y0 = entry(i0, x0), y1 = entry(i1, x1);
  return y0 + (x - x0) / step * (y1 - y0);
}

float TexBezierCurve::getTexFloat(const LumoContext &rc) {
  return curve(inputFloat ? inputFloat->getTexFloat(rc) : 0.0f);
}

void TexBezierCurve::getTexFloatBounds(float &min, float &max) {
  // Without a table the same samples are taken directly.
  const int N = table ? tableSize : 256;
  // N is at least 2 here, as a table never has fewer entries, so the divisor cannot be zero.
  const float step = (inputMax - inputMin) / float(N - 1);
  min = 1e18f;
  max = -1e18f;
  for (int i = 0; i < N; i++) {
    const float s = float(i) * step + inputMin;
    const float v = table ? entry(i, s) : tabled(s);
    min = std::min(min, v);
    max = std::max(max, v);
  }
}

Vector TexBezierCurve::getTexFloatBumpGradient(const LumoContext &rc) {
  return inputFloat ? inputFloat->getTexFloatBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f);
}

} // namespace LumoTextures
