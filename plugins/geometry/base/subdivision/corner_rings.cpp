// Gathering the corner rings of a base face by walking around each corner
// through the edge table, and the quad patch's rings made from its two faces'.
#include "plugins/geometry/base/subdivision/corner_rings.h"

#include <algorithm>

#include "plugins/geometry/base/subdivision/smoothed_base_mesh.h"

namespace LUtils {

namespace {

// More faces than a manifold fan of any sensible vertex holds; a walk that
// gets this far is on malformed data and stops as at a border.
constexpr int kMaxFanFaces = 1024;

bool touches(const SmoothedBaseEdge &e, int v) { return e.vertex[0] == v || e.vertex[1] == v; }

// The face across edge e from `face`, and e's index within it.
int faceAcross(const SmoothedBaseEdge &e, int face, int &side) {
  if (e.face[0] == face) {
    side = e.side[1];
    return e.face[1];
  }
  side = e.side[0];
  return e.face[0];
}

// Walks around centre c from face `face` across edge `startEdge`, taking in
// each face crossed its edge (j + step) mod 3 next (step 2 turns one way, 1
// the other). Appends the neighbours met; true when the walk came round to
// startEdge. `budget` counts the faces it may still enter.
bool walkAround(const SmoothedBaseMesh &m, int face, int startEdge, int c, int step, CornerRing &out, int &budget) {
  int e = startEdge;
  while (budget > 0) {
    budget--;
    const SmoothedBaseEdge &crossed = m.edges[size_t(e)];
    if (crossed.faceCount != 2) return false;
    int j;
    int g = faceAcross(crossed, face, j);
    const SmoothedBaseFace &gf = m.faces[size_t(g)];
    int next = gf.edge[(j + step) % 3];
    // A neighbour listing its corners the other way round still turns about c.
    if (!touches(m.edges[size_t(next)], c)) next = gf.edge[(j + 3 - step) % 3];
    if (!touches(m.edges[size_t(next)], c)) return false;
    if (next == startEdge) return true;
    for (int k = 0; k < 3; k++) {
      const SmoothedBaseEdge &far = m.edges[size_t(gf.edge[k])];
      if (touches(far, c) || far.visible || far.faceCount != 2) continue;
      int s;
      int h = faceAcross(far, g, s);
      out.push_back({m.faces[size_t(h)].vertex[(s + 2) % 3], 0});
    }
    const SmoothedBaseEdge &ne = m.edges[size_t(next)];
    out.push_back({ne.vertex[0] == c ? ne.vertex[1] : ne.vertex[0], ne.visible});
    face = g;
    e = next;
  }
  return false;
}

} // namespace

bool gatherCornerRings(const SmoothedBaseMesh &m, int face, CornerRing rings[3], int gaps[3]) {
  for (int i = 0; i < 3; i++) {
    rings[i].clear();
    gaps[i] = -1;
  }
  if (face < 0 || face >= m.numFaces || !m.faces[size_t(face)].valid) return false;
  const SmoothedBaseFace &f = m.faces[size_t(face)];
  CornerRing back;
  for (int i = 0; i < 3; i++) {
    int c = f.vertex[(i + 1) % 3];
    int ei = f.edge[i], ej = f.edge[(i + 1) % 3];
    CornerRing &ring = rings[i];
    ring.push_back({f.vertex[i], m.edges[size_t(ei)].visible});
    int budget = std::min(m.numFaces, kMaxFanFaces);
    if (!walkAround(m, face, ei, c, 2, ring, budget)) {
      gaps[i] = int(ring.size());
      back.clear();
      walkAround(m, face, ej, c, 1, back, budget);
      ring.insert(ring.end(), back.rbegin(), back.rend());
      ring.push_back({f.vertex[(i + 2) % 3], m.edges[size_t(ej)].visible});
    }
    ring.push_back({c, 0});
  }
  return true;
}

bool gatherQuadCornerRings(const SmoothedBaseMesh &m, int edge, CornerRing rings[4], int gaps[4]) {
  for (int i = 0; i < 4; i++) {
    rings[i].clear();
    gaps[i] = -1;
  }
  if (edge < 0 || edge >= m.numEdges) return false;
  const SmoothedBaseEdge &e = m.edges[size_t(edge)];
  if (e.visible || e.faceCount != 2) return false;
  CornerRing r0[3], r1[3];
  int g0[3], g1[3];
  if (!gatherCornerRings(m, e.face[0], r0, g0) || !gatherCornerRings(m, e.face[1], r1, g1)) return false;
  int a = e.side[0], b = e.side[1];

  // Corner 1 (the edge's end after `a` in the first face) loses the edge's
  // other end, which is its own diagonal corner here.
  rings[0].assign(r0[a].begin() + 1, r0[a].end());
  gaps[0] = g0[a] < 0 ? -1 : g0[a] - 1;
  rings[1] = r0[(a + 1) % 3];
  gaps[1] = g0[(a + 1) % 3];
  // Corner 3 likewise loses corner 1, listed just before its centre.
  CornerRing &r3 = r0[(a + 2) % 3];
  rings[2] = r3;
  rings[2].erase(rings[2].end() - 2);
  gaps[2] = g0[(a + 2) % 3];
  rings[3] = r1[(b + 1) % 3];
  gaps[3] = g1[(b + 1) % 3];
  return true;
}

} // namespace LUtils
