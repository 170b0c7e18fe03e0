// Quad patches: the face point, children and their rings, leaves and the
// coordinates of a leaf triangle in the base quad.
#include "plugins/geometry/base/subdivision/quad_subdiv_mesh.h"

#include <algorithm>

namespace LUtils {

namespace {

// Corners 1 and 3 lie on u + v = 1, the hidden edge, so a patch starts with diagonal corner 1.
const Vector kNewQuadCorners[4] = {Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 1.0f, 1.0f),
                                   Vector(0.0f, 0.0f, 1.0f)};

} // namespace

VertexPair quadCentre(const VertexPair &a, const VertexPair &b, const VertexPair &c, const VertexPair &d) {
  VertexPair out;
  for (int s = 0; s < 2; s++) out.p[s] = (a.p[s] + b.p[s] + c.p[s] + d.p[s]) * 0.25f;
  return out;
}

// The face point comes from this patch's unrefined corners, while out's rings hold refined points;
// childRings needs both together in out.
void QuadSubdivMesh::refine(QuadSubdivMesh &out) const {
  SubdivMesh<4>::refine(out);
  // Entry 0 of corner k's ring is corner k - 1: the four are the corners.
  out.faceCentre = quadCentre(ring[0][0].point, ring[1][0].point, ring[2][0].point, ring[3][0].point);
}

// Runs on the refined patch, where entry 0 of corner k's ring has become the new vertex on edge (k
// - 1, k) and the last entry the moved corner k. The rings written here start at the child's
// previous corner and leave out the child's own diagonal corner, as the gathered rings do.
void QuadSubdivMesh::childRings(QuadSubdivMesh &B, int c) const {
  auto C = [&](int k) { return ring[k % 4][lastIndex[k % 4]].point; };
  auto E = [&](int k) { return ring[k % 4][0].point; };
  const VertexPair &F = faceCentre;
  const int p = (c + 3) % 4, n = (c + 1) % 4;

  RingEntry *r0 = B.ring[0];
  const RingEntry around[8] = {{E(c + 1), 1}, {C(c + 1), 0}, {E(c + 2), 1}, {C(c + 2), 0},
                               {E(c + 3), 1}, {C(c + 3), 0}, {E(c), 1},     {F, 0}};
  std::copy(around, around + 8, r0);
  B.lastIndex[0] = 7;
  B.boundaryGap[0] = -1;

  copyRingTo(B, 2, c);

  RingEntry *r1 = B.ring[1];
  int m = 0;
  r1[m++] = {F, 1};
  r1[m++] = {E(p), 0};
  r1[m++] = {C(p), 1};
  // With a border on edge (p, c) the ring is F, E(p), C(p), C(c) and the centre; nothing lies
  // between entries 2 and 3, hence gap 3.
  if (boundaryGap[c] == 1) {
    B.boundaryGap[1] = 3;
  } else {
    // q is 1 when a quad lies across edge (p, c): its face point and two edge points join the
    // ring, which then has 8 entries with the centre. A triangle (q = 0) adds just its two edge
    // points, both joined by edges, giving 7.
    const int q = ring[c][1].edgeFlag ? 0 : 1;
    r1[m++] = {wrappedEntry(p, lastIndex[p] - q - 2).point, uint8_t(1 - q)};
    if (q) r1[m++] = {wrappedEntry(p, lastIndex[p] - 2).point, 1};
    r1[m++] = {wrappedEntry(c, q + 1).point, uint8_t(1 - q)};
    B.boundaryGap[1] = -1;
  }
  r1[m++] = {C(c), 1};
  r1[m] = ring[c][0];
  B.lastIndex[1] = m;

  RingEntry *r3 = B.ring[3];
  m = 0;
  r3[m++] = {C(c), 1};
  // Ring 1 mirrored for edge (c, n): this ring starts at C(c), so on a border C(n) follows at once
  // and the gap is 1.
  if (boundaryGap[n] == 1) {
    B.boundaryGap[3] = 1;
  } else {
    const int q = ring[n][1].edgeFlag ? 0 : 1;
    r3[m++] = {wrappedEntry(c, lastIndex[c] - q - 2).point, uint8_t(1 - q)};
    if (q) r3[m++] = {ring[n][1].point, 1};
    r3[m++] = {wrappedEntry(n, q + 1).point, uint8_t(1 - q)};
    B.boundaryGap[3] = -1;
  }
  r3[m++] = {C(n), 1};
  r3[m++] = {ring[n][lastIndex[n] - 1].point, 0};
  r3[m++] = {F, 1};
  r3[m] = ring[n][0];
  B.lastIndex[3] = m;
}

void QuadSubdivMesh::makeChild(const QuadSubdivMesh &A, QuadSubdivMesh &B, int c) const {
  const int M = maxEdgeLevel();
  const int p = (c + 3) % 4, n = (c + 1) % 4;
  beginChild(B, A);
  quadChildCorners(coord, B.coord, c);
  // Child corners are turned by c - 2 against the parent's, so an odd c swaps the diagonals; the
  // flip keeps leaf splits parallel to the base quad's hidden edge.
  B.diagonalCorner = (c & 1) ? 1 - diagonalCorner : diagonalCorner;
  // Edges 0 and 3 meet at the face point inside the parent and take the full depth; edges 1 and 2
  // are halves of parent edges p and c and keep their levels.
  B.edgeLevel[0] = M;
  B.edgeLevel[1] = edgeLevel[p];
  B.edgeLevel[2] = edgeLevel[c];
  B.edgeLevel[3] = M;
  B.fixedCorner[0] = 0;
  inheritCorner(B, 2, c);
  // Once an edge has used up its levels, its new vertex stays midway between the parent's
  // evaluated corners, so both sides of the edge see one straight line. With edgeLevel 1, a level
  // 0 parent still gives a free vertex, a level 1 parent a fixed one.
  auto fixAt = [&](int corner, int e, int other) {
    B.fixedCorner[corner] = level >= edgeLevel[e];
    if (!B.fixedCorner[corner]) return;
    B.pos[corner] = averagePair(pos[c], pos[other]);
    B.nrm[corner] = averagePair(nrm[c], nrm[other]);
  };
  fixAt(1, p, p);
  fixAt(3, c, n);
  A.childRings(B, c);
}

void QuadSubdivMesh::drawLeaf(uint32_t index, bool onlyOne) {
  if (!callback) return;
  const int d = diagonalCorner;
  const bool second = (index & kQuadSecondTriangle) != 0;
  // diagonalCorner is 0 or 1, so d + 1 needs no wrap. For d = 1 the triangles are 3, 1, 2 and 1,
  // 3, 0, which wind the same way.
  const int tris[2][3] = {{(d + 2) % 4, d, d + 1}, {d, (d + 2) % 4, (d + 3) % 4}};
  for (int t = 0; t < 2; t++) {
    if (onlyOne && t != int(second)) continue;
    VertexPair P[3], Nn[3];
    Vector uv[3];
    for (int i = 0; i < 3; i++) {
      P[i] = pos[tris[t][i]];
      Nn[i] = nrm[tris[t][i]];
      uv[i] = coord[tris[t][i]];
    }
    callback->drawTriangle(P, Nn, uv, t ? (index | kQuadSecondTriangle) : index);
  }
}

bool drawQuadPatch(const SmoothedBaseMesh &mesh, const int levels[4], DrawCallback *cb, const CornerRing rings[4],
                   const int gaps[4], const Vector *endPositions, uint32_t index) {
  RingStoreBuffer<4> buffer(QuadSubdivMesh::storeCapacity(rings));
  QuadSubdivMesh patch;
  if (!patch.startFromMesh(mesh, levels, cb, rings, gaps, endPositions, &buffer.store)) return false;
  // startFromMesh leaves coord unset, yet evaluateCorners passes it to getDisplacement, so it must
  // be filled before subdividing.
  std::copy(kNewQuadCorners, kNewQuadCorners + 4, patch.coord);
  patch.diagonalCorner = 1;
  const int M = patch.maxEdgeLevel();
  if (index == kAllSubTriangles) patch.subdivideAll(M, 0);
  else patch.subdivideTo(M, index);
  return true;
}

// out must not overlap in, since out[0] is written before the later reads. Child 2 of the unit
// quad gets (0.5, 0.5), (1, 0.5), (1, 1), (0.5, 1) as (u, v).
void quadChildCorners(const Vector in[4], Vector out[4], int c) {
  out[0] = (in[0] + in[1] + in[2] + in[3]) * 0.25f;
  out[1] = (in[c] + in[(c + 3) % 4]) * 0.5f;
  out[2] = in[c];
  out[3] = (in[c] + in[(c + 1) % 4]) * 0.5f;
}

void quadLeafCorners(int levels, uint32_t index, Vector out[3]) {
  Vector cur[4];
  std::copy(kNewQuadCorners, kNewQuadCorners + 4, cur);
  int d = 1;
  // Replays the descent from the base quad, highest level first, with makeChild's diagonal flip;
  // the clamp matches startFromMesh.
  for (int r = std::clamp(levels, 0, kMaxSubdivLevel) - 1; r >= 0; r--) {
    const int c = indexChild(index, r);
    Vector next[4];
    quadChildCorners(cur, next, c);
    std::copy(next, next + 4, cur);
    if (c & 1) d = 1 - d;
  }
  const bool second = (index & kQuadSecondTriangle) != 0;
  // The same corner order as drawLeaf's tris; the two have to change together.
  const int corners[3] = {second ? d : (d + 2) % 4, second ? (d + 2) % 4 : d, second ? (d + 3) % 4 : d + 1};
  for (int i = 0; i < 3; i++) out[i] = cur[corners[i]];
}

} // namespace LUtils
