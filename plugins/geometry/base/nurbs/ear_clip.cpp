// Ear clipping in the parameter plane.
#include "plugins/geometry/base/nurbs/ear_clip.h"

#include <vector>

namespace LUtils {

// Cuts a clockwise polygon into triangles by removing one convex corner at a time, provided no
// other remaining point lies in or on the triangle it forms. The remaining points are kept both as
// a list to scan and as a linked ring that gives each point's current neighbours.
bool pointInTriangle(const Point2d &a, const Point2d &b, const Point2d &c, const Point2d &p) {
  const int s0 = orientSign(a, b, c);
  const int s[3] = {orientSign(a, b, p), orientSign(b, c, p), orientSign(c, a, p)};
  for (int k = 0; k < 3; ++k)
    if (s[k] != 0 && s[k] != s0) return false;
  return true;
}

void triangulateLoop(const TrimLoop &polygon, TriCallback &receiver) {
  const int n = int(polygon.size());
  if (n < 3) return;
  std::vector<int> active(n), prev(n), next(n);
  for (int i = 0; i < n; ++i) {
    active[i] = i;
    prev[i] = i == 0 ? n - 1 : i - 1;
    next[i] = i == n - 1 ? 0 : i + 1;
  }
  const auto &P = polygon;
  for (int step = 0; step < n - 2; ++step) {
    int earPos = 0;
    for (int k = 0; k < int(active.size()); ++k) {
      const int i = active[k];
      // In a clockwise polygon a convex corner turns negative; straight and reflex corners are
      // passed over.
      if (orientSign(P[prev[i]], P[i], P[next[i]]) >= 0) continue;
      bool blocked = false;
      for (int j : active) {
        if (j == i || j == prev[i] || j == next[i]) continue;
        if (pointInTriangle(P[prev[i]], P[i], P[next[i]], P[j])) {
          blocked = true;
          break;
        }
      }
      if (!blocked) {
        earPos = k;
        break;
      }
    }
    const int i = active[earPos];
    // Naming the corner before its predecessor reverses the clockwise order, so these triangles
    // wind the same way as those of emitCell.
    receiver.emitTriangle(P[i], P[prev[i]], P[next[i]]);
    next[prev[i]] = next[i];
    prev[next[i]] = prev[i];
    active.erase(active.begin() + earPos);
  }
}

} // namespace LUtils
