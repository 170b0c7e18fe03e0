// The shared vertex graph of two polygons: ring A, ring B, their crossing
// points and the vertices where they touch; result loops are traced through
// it, switching rings at every vertex that lies on both.
#include "plugins/geometry/base/nurbs/loop_clip.h"

#include <utility>

#include "plugins/geometry/base/nurbs/nurbs_work_array.h"

namespace LUtils {

namespace {

struct ClipVertex {
  int prevA = -1, nextA = -1, prevB = -1, nextB = -1;
  Point2d point;
};

inline bool isShared(const ClipVertex &v) { return v.prevA != -1 && v.nextA != -1 && v.prevB != -1 && v.nextB != -1; }

// For a proper crossing of lines parallel within the tolerance: the point of
// e0–e1 nearest the midpoint of a–a'.
Point2d nearestOnSegment(const Point2d &e0, const Point2d &e1, const Point2d &a, const Point2d &a2) {
  const Point2d m((a.x + a2.x) * 0.5, (a.y + a2.y) * 0.5);
  const double dx = e1.x - e0.x, dy = e1.y - e0.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((m.x - e0.x) * dx + (m.y - e0.y) * dy) / len2 : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return Point2d(e0.x + t * dx, e0.y + t * dy);
}

class ClipGraph {
public:
  ClipGraph(const TrimLoop &a, const TrimLoop &b) : nA(int(a.size())), nB(int(b.size())) {
    // Two simple polygons cross at most nA·nB times; the bound keeps rounding
    // from inserting crossings without end.
    maxVertices = size_t(nA + nB) + size_t(nA + 1) * size_t(nB + 1) * 2;
    v.resize(size_t(nA + nB));
    for (int i = 0; i < nA; ++i) {
      v[i].point = a[i];
      v[i].prevA = i == 0 ? nA - 1 : i - 1;
      v[i].nextA = i == nA - 1 ? 0 : i + 1;
    }
    for (int i = 0; i < nB; ++i) {
      ClipVertex &c = v[nA + i];
      c.point = b[i];
      c.prevB = nA + (i == 0 ? nB - 1 : i - 1);
      c.nextB = nA + (i == nB - 1 ? 0 : i + 1);
    }
  }

  void build() {
    if (nA < 3 || nB < 3) return;
    int e = nA;
    for (int k = 0; k < nB; ++k) {
      const int f = v[e].nextB;
      walkEdge(e, f);
      e = f;
    }
  }

  // Every departure from a vertex, along ring A or ring B, belongs to exactly
  // one result loop, so departures rather than vertices are marked: a loop
  // made only of shared and ring-B vertices (a piece of B that enters A
  // through crossings or a shared vertex, with no corner of A inside it) is
  // still traced, and no loop is traced twice.
  void trace(bool intersection, double areaA, std::vector<TrimLoop> &out) const {
    std::vector<char> leftA(v.size(), 0), leftB(v.size(), 0);
    const size_t maxSteps = 2 * v.size() + 2;
    for (int i = 0; i < int(v.size()); ++i) {
      if (v[i].nextA == -1 || leftA[i]) continue;
      TrimLoop loop;
      double area = 0.0;
      bool onA = true;
      int cur = i;
      size_t steps = 0;
      do {
        loop.push_back(v[cur].point);
        (onA ? leftA : leftB)[cur] = 1;
        const int nxt = onA ? v[cur].nextA : (intersection ? v[cur].nextB : v[cur].prevB);
        if (nxt < 0) break;
        area += (v[nxt].point.x + v[cur].point.x) * (v[nxt].point.y - v[cur].point.y);
        if (isShared(v[nxt])) onA = !onA;
        cur = nxt;
      } while (cur != i && ++steps < maxSteps);
      if (cur != i) continue;
      const bool keep = intersection ? (area < -kNurbsParamTolerance && area > areaA + kNurbsParamTolerance)
                                     : area < -kNurbsParamTolerance;
      if (keep) out.push_back(std::move(loop));
    }
  }

  bool crossed = false;
  bool touched = false;

private:
  const Point2d &P(int i) const { return v[i].point; }

  void walkEdge(int e, int f) {
    std::vector<std::pair<int, int>> pending{{e, f}};
    while (!pending.empty()) {
      const auto [e0, e1] = pending.back();
      pending.pop_back();
      int a = start, a2 = v[a].nextA;
      for (;;) {
        if (segmentsCrossProperly(P(e0), P(e1), P(a), P(a2))) {
          if (v.size() < maxVertices) insertCrossing(e0, e1, a, a2, pending);
          break;
        }
        if (onSegmentInterior(P(a), P(a2), P(e1))) {
          if (orientSign(P(a), P(a2), P(e0)) != orientSign(P(a), P(a2), P(v[e1].nextB))) {
            touched = true;
            v[e1].prevA = a;
            v[e1].nextA = a2;
            v[a].nextA = e1;
            v[a2].prevA = e1;
          }
        } else if (onSegmentInterior(P(e0), P(e1), P(a2))) {
          if (orientSign(P(e0), P(e1), P(a)) != orientSign(P(e0), P(e1), P(v[a2].nextA))) {
            touched = true;
            v[a2].prevB = e0;
            v[a2].nextB = e1;
            v[e0].nextB = a2;
            v[e1].prevB = a2;
          }
        } else if (samePoint(P(e1), P(a2)) && !isShared(v[e1]) && !isShared(v[a2]) &&
                   crossesAtSharedVertex(P(e1), P(e0), P(v[e1].nextB), P(a), P(v[a2].nextA))) {
          touched = true;
          if (a2 == start) start = a;
          const int after = v[a2].nextA;
          v[a].nextA = e1;
          v[after].prevA = e1;
          v[e1].prevA = a;
          v[e1].nextA = after;
          v[a2].prevA = v[a2].nextA = -1;
          a2 = e1;
        }
        a = a2;
        a2 = v[a2].nextA;
        if (a == start) break;
      }
    }
  }

  void insertCrossing(int e0, int e1, int a, int a2, std::vector<std::pair<int, int>> &pending) {
    const int k = int(v.size());
    ClipVertex c;
    if (!lineIntersection(P(e0), P(e1), P(a), P(a2), c.point)) c.point = nearestOnSegment(P(e0), P(e1), P(a), P(a2));
    c.prevA = a;
    c.nextA = a2;
    c.prevB = e0;
    c.nextB = e1;
    v.push_back(c);
    v[a].nextA = k;
    v[a2].prevA = k;
    v[e0].nextB = k;
    v[e1].prevB = k;
    crossed = true;
    pending.push_back({e0, k});
    pending.push_back({k, e1});
  }

  int nA, nB;
  int start = 0;
  size_t maxVertices;
  std::vector<ClipVertex> v;
};

bool allPointsIn(const TrimLoop &points, const TrimLoop &loop) {
  for (const Point2d &p : points)
    if (!pointInLoop(loop, p)) return false;
  return true;
}

} // namespace

void intersectLoops(const TrimLoop &a, const TrimLoop &b, std::vector<TrimLoop> &out) {
  ClipGraph g(a, b);
  g.build();
  if (g.crossed || g.touched) {
    g.trace(true, loopDoubledArea(a), out);
    return;
  }
  if (allPointsIn(a, b))
    out.push_back(a);
  else if (allPointsIn(b, a))
    out.push_back(b);
}

int subtractLoop(const TrimLoop &a, const TrimLoop &b, std::vector<TrimLoop> &out) {
  ClipGraph g(a, b);
  g.build();
  if (g.crossed || g.touched) {
    g.trace(false, loopDoubledArea(a), out);
    return 0;
  }
  if (allPointsIn(a, b)) return 1;
  if (allPointsIn(b, a)) return 2;
  out.push_back(a);
  return 3;
}

} // namespace LUtils
