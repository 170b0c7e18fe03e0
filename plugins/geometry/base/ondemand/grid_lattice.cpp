// Grid numbering, levels and the lattice blend.
#include "plugins/geometry/base/ondemand/grid_lattice.h"

#include <algorithm>
#include <cmath>

namespace LUtils {
namespace grid {

namespace {

// Stands for 1 / 0 at a vertex on the opposite edge, so that the edge's own
// value dominates the level there.
constexpr double kOnEdgeWeight = 1e18;

double inverseWeight(float x) { return x > 0.0f ? 1.0 / double(x) : kOnEdgeWeight; }

} // namespace

int resolution(const float edges[3]) {
  const float m = std::max(edges[0], std::max(edges[1], edges[2]));
  if (!(m > 1.0f)) return 1;
  if (m >= float(kMaxResolution)) return kMaxResolution;
  // Single precision, as the lattices of neighbouring regions are chosen the
  // same way; the quotient is exact for powers of two.
  return int(std::pow(2.0f, std::ceil(std::log(m) / std::log(2.0f))));
}

bool triangleExists(int n, int t) {
  if (t < 0 || t >= 2 * n * n) return false;
  if (t < n * n) return t / n + t % n <= n - 1;
  const int r = (t - n * n) / n, c = (t - n * n) % n;
  return c >= 1 && r + c <= n - 1;
}

void triangleCells(int n, int t, int rows[3], int cols[3]) {
  if (t < n * n) {
    const int r = t / n, c = t % n;
    rows[0] = r, cols[0] = c;
    rows[1] = r, cols[1] = c + 1;
    rows[2] = r + 1, cols[2] = c;
    return;
  }
  const int r = (t - n * n) / n, c = (t - n * n) % n;
  rows[0] = r + 1, cols[0] = c;
  rows[1] = r + 1, cols[1] = c - 1;
  rows[2] = r, cols[2] = c;
}

void triangleVertices(int n, int t, int out[3]) {
  int rows[3], cols[3];
  triangleCells(n, t, rows, cols);
  for (int k = 0; k < 3; k++) out[k] = vertexIndex(n, rows[k], cols[k]);
}

double level(const float edges[3], float u, float v, float w) {
  const double a = inverseWeight(u), b = inverseWeight(v), c = inverseWeight(w);
  const double l = (double(edges[2]) * a + double(edges[0]) * b + double(edges[1]) * c) / (a + b + c);
  return std::max(1.0, l);
}

Vector latticeSample(const Vector *q, int n, int r, int c, int k) {
  if (k == n) return q[vertexIndex(n, r, c)];
  const int s = k > n ? 1 : n / std::max(k, 1);
  const int r0 = s * (r / s), c0 = s * (c / s), r1 = std::min(n, r0 + s), c1 = c0 + s;
  const float fr = float(r - r0) / float(s), fc = float(c - c0) / float(s);
  auto at = [&](int row, int col) { return q[vertexIndex(n, row, std::min(col, n - row))]; };
  if (fc + fr <= 1.0f) return at(r0, c0) * (1.0f - fc - fr) + at(r0, c1) * fc + at(r1, c0) * fr;
  return at(r0, c1) * (1.0f - fr) + at(r1, c0) * (1.0f - fc) + at(r1, c1) * (fc + fr - 1.0f);
}

Vector geomorph(const Vector *q, int n, int r, int c, const float edges[3]) {
  // w from whole numbers, so that it is exactly 0 on the edge opposite corner 0.
  const float l = float(level(edges, float(c) / float(n), float(r) / float(n), float(n - r - c) / float(n)));
  const float g = std::log(l) / std::log(2.0f);
  const float gf = std::floor(g);
  const int a = int(std::ldexp(1.0f, int(gf)));
  const float f = g - gf;
  return latticeSample(q, n, r, c, 2 * a) * f + latticeSample(q, n, r, c, a) * (1.0f - f);
}

} // namespace grid
} // namespace LUtils
