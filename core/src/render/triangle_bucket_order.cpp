// The triangulation order: the buckets in rows first, then reordered in place
// by splitting the region into ever smaller triangles, each bucket going with
// the triangle that holds its top-left corner.
#include <cstdint>
#include <utility>

#include "core/src/render/bucket_orders.h"

namespace LUtils {

namespace {

struct TriPoint {
  float x, y;
};

TriPoint midpoint(TriPoint a, TriPoint b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

// The corner's edge coordinates are worked out in single precision and
// compared in double; a corner on an edge is inside.
bool holdsCorner(const RegsGenRegion &b, TriPoint v0, TriPoint v1, TriPoint v2) {
  const float e1x = v1.x - v0.x, e1y = v1.y - v0.y;
  const float e2x = v2.x - v0.x, e2y = v2.y - v0.y;
  const float dx = float(b.left) - v0.x, dy = float(b.top) - v0.y;
  float u = e2y * dx - e2x * dy;
  float v = e1x * dy - e1y * dx;
  float d = e1x * e2y - e1y * e2x;
  if (d < 0.0f) u = -u, v = -v, d = -d;
  return double(u) >= 0.0 && double(u) <= double(d) && double(v) >= 0.0 && double(u) + double(v) <= double(d);
}

class TriangleSplit {
public:
  explicit TriangleSplit(RegsGenRegion *r) : regions(r) {}

  // Puts the buckets of [s, e] inside the triangle first; the position of
  // the first one outside it.
  int partition(int s, int e, TriPoint v0, TriPoint v1, TriPoint v2) {
    int i = s, last = e;
    while (i <= last) {
      if (holdsCorner(regions[i], v0, v1, v2)) {
        ++i;
      } else {
        std::swap(regions[i], regions[last]);
        --last;
      }
    }
    return i;
  }

  // Halves the triangle (p1, p2, p3) at the middle of p1-p2 again and again,
  // the half at p1 before the other. Each turn hands a non-empty part on and
  // keeps a smaller one, so it ends.
  void split(int s, int e, TriPoint p1, TriPoint p2, TriPoint p3) {
    while (e - s + 1 >= 2) {
      const TriPoint m = midpoint(p1, p2);
      const int k = partition(s, e, m, p1, p3);
      if (k == s || k > e) return;
      split(s, k - 1, p1, p3, m);
      s = k;
      p1 = p3;
      p3 = m;
    }
  }

  // The range [s, e] cut by the triangle (v, a, b) and both halves split on
  // with the triangles (a, b, v) and (b, c, v).
  void halves(int s, int e, TriPoint v, TriPoint a, TriPoint b, TriPoint c) {
    if (e - s + 1 < 2) return;
    const int k = partition(s, e, v, a, b);
    if (k == s || k > e) return;
    split(s, k - 1, a, b, v);
    split(k, e, b, c, v);
  }

private:
  RegsGenRegion *regions;
};

} // namespace

template <> int TriangleRegsGen::generateOrder() {
  if (!regions || count <= 0) return 0;
  for (int i = 0; i < count; ++i) regions[i] = cell(i % columns, i / columns);
  const float left = float(x0), top = float(y0);
  const float right = float(int64_t(x0) + width), bottom = float(int64_t(y0) + height);
  const TriPoint tl{left, top}, tr{right, top}, bl{left, bottom}, br{right, bottom};
  const TriPoint centre = midpoint(tl, br);
  TriangleSplit order(regions);
  // The lower-left half of the region first, then the upper-right one.
  const int upper = order.partition(0, count - 1, br, tl, bl);
  order.halves(0, upper - 1, centre, tl, bl, br);
  order.halves(upper, count - 1, centre, br, tr, tl);
  return 0;
}

} // namespace LUtils
