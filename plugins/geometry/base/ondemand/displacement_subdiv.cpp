// The midpoint cut of displaced triangles.
#include "plugins/geometry/base/ondemand/displacement_subdiv.h"

#include <algorithm>

namespace LUtils {

// Cuts a region into four at its edge midpoints, recursively, and hands the finished pieces to cb.
// The largest edge value decides between a grid, a child triangle and a further cut; the four
// calls keep the winding and a fixed order.
void subdivideRegion(DisplacementSubdivCallback &cb, const Vector p[3], const Vector &a, const Vector &b,
                     const Vector &c, int depth, float cap) {
  const Vector wa = blendCorners(p, a), wb = blendCorners(p, b), wc = blendCorners(p, c);
  float edges[3] = {cb.edgeSubdivs(wa, wb), cb.edgeSubdivs(wb, wc), cb.edgeSubdivs(wc, wa)};
  // NaN becomes 1 here. The halving cap ends the recursion: values stuck at 1000 are held to 500,
  // 250 and so on, reaching 15.6, a grid, at depth 6.
  for (float &e : edges) e = !(e >= 1.0f) ? 1.0f : std::min(e, std::max(1.0f, cap));
  const float m = std::max(edges[0], std::max(edges[1], edges[2]));
  const Vector corners[3] = {a, b, c};
  if (m <= kGridRegionSegments) {
    cb.addRegion(edges, corners, 1);
    return;
  }
  if (depth > kDeferDepth && m >= kDeferredRegionSegments) {
    cb.addRegion(edges, corners, 0);
    return;
  }
  const Vector mab = (a + b) * 0.5f, mbc = (b + c) * 0.5f, mca = (c + a) * 0.5f;
  const float half = m * 0.5f;
  subdivideRegion(cb, p, a, mab, mca, depth + 1, half);
  subdivideRegion(cb, p, b, mbc, mab, depth + 1, half);
  subdivideRegion(cb, p, c, mca, mbc, depth + 1, half);
  subdivideRegion(cb, p, mab, mbc, mca, depth + 1, half);
}

} // namespace LUtils
