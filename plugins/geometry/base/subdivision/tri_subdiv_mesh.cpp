// Triangle patches: children, the rings of new edge vertices, leaves and the
// coordinates of a leaf in its base face.
#include "plugins/geometry/base/subdivision/tri_subdiv_mesh.h"

#include <algorithm>

namespace LUtils {

// Draws a triangle patch by splitting it into four again and again and handing each leaf to a
// callback. drawTriPatch fills the depth-0 patch from the mesh rings; the shared traversal then
// evaluates corners, refines the rings and has makeChild set up each child it enters. Children
// reuse the refined rings of old corners and get new rings for edge midpoints. All rings live in
// the entry call's store, so a patch is usable just while that call runs. triLeafCorners replays
// the same descent on coordinates alone, so both must keep one child layout.
int TriSubdivMesh::edgeVertexRing(const TriSubdivMesh &A, int i, RingEntry *out, int rot, bool border) {
  const int j = (i + 2) % 3;
  const int Li = A.lastIndex[i], Lj = A.lastIndex[j];
  const RingEntry *Ri = A.ring[i], *Rj = A.ring[j];
  const int q = Ri[1].edgeFlag ? 0 : 1;
  RingEntry list[7];
  int m = 0;
  list[m++] = {Rj[0].point, Ri[Li - 1].edgeFlag};
  list[m++] = {Rj[Lj].point, Ri[0].edgeFlag};
  if (!border) {
    list[m++] = {A.wrappedEntry(j, Lj - q - 2).point, Ri[1].edgeFlag};
    if (q) list[m++] = {Ri[1].point, 1};
    list[m++] = {A.wrappedEntry(i, q + 1).point, A.wrappedEntry(j, Lj - 2).edgeFlag};
  }
  list[m++] = {Ri[Li].point, Ri[0].edgeFlag};
  list[m++] = {Ri[Li - 1].point, Rj[0].edgeFlag};
  // With rot from -1 to 1 a single wrap is enough. The border gap turns with the entries: it is 2
  // unrotated, hence the 1 and 3 that makeChild stores for rot -1 and 1.
  for (int t = 0; t < m; t++) out[t + rot < 0 ? t + rot + m : (t + rot >= m ? t + rot - m : t + rot)] = list[t];
  out[m] = Ri[0];
  return m;
}

void TriSubdivMesh::makeChild(const TriSubdivMesh &A, TriSubdivMesh &B, int c) const {
  const int M = maxEdgeLevel();
  beginChild(B, A);
  triChildCorners(coord, B.coord, c);
  // Once the depth reaches edge e's own level, its new corner is put halfway between the drawn
  // ends, so a neighbour that stops there still meets it. With edge level 2 and a deepest level of
  // 4, depths 0 and 1 evaluate the midpoint, depths 2 and 3 average it.
  auto fixAt = [&](int corner, int e, int a, int b) {
    B.fixedCorner[corner] = level >= edgeLevel[e];
    if (!B.fixedCorner[corner]) return;
    B.pos[corner] = averagePair(pos[a], pos[b]);
    B.nrm[corner] = averagePair(nrm[a], nrm[b]);
  };
  if (c == 3) {
    for (int i = 0; i < 3; i++) {
      const int prev = (i + 2) % 3;
      const bool border = A.boundaryGap[i] == 1;
      B.lastIndex[i] = edgeVertexRing(A, i, B.ring[i], 0, border);
      B.boundaryGap[i] = border ? 2 : -1;
      B.edgeLevel[i] = M;
      fixAt(i, prev, i, prev);
    }
    return;
  }
  const int next = (c + 1) % 3, prev = (c + 2) % 3;
  A.copyRingTo(B, 2, c);
  const bool border0 = A.boundaryGap[c] == A.lastIndex[c] - 1;
  B.lastIndex[0] = edgeVertexRing(A, next, B.ring[0], -1, border0);
  B.boundaryGap[0] = border0 ? 1 : -1;
  const bool border1 = A.boundaryGap[c] == 1;
  B.lastIndex[1] = edgeVertexRing(A, c, B.ring[1], 1, border1);
  B.boundaryGap[1] = border1 ? 3 : -1;
  // Edge 0 is new and lies inside the patch, so it takes the full depth; edges 1 and 2 are halves
  // of parent edges and keep their levels.
  B.edgeLevel[0] = M;
  B.edgeLevel[1] = edgeLevel[prev];
  B.edgeLevel[2] = edgeLevel[c];
  inheritCorner(B, 2, c);
  fixAt(0, c, c, next);
  fixAt(1, prev, c, prev);
}

void TriSubdivMesh::drawLeaf(uint32_t index, bool) {
  if (callback) callback->drawTriangle(pos, nrm, coord, index);
}

bool drawTriPatch(const SmoothedBaseMesh &mesh, const int levels[3], DrawCallback *cb, const CornerRing rings[3],
                  const int gaps[3], const Vector *endPositions, uint32_t index) {
  RingStoreBuffer<3> buffer(TriSubdivMesh::storeCapacity(rings));
  TriSubdivMesh patch;
  if (!patch.startFromMesh(mesh, levels, cb, rings, gaps, endPositions, &buffer.store)) return false;
  patch.coord[0] = Vector(1.0f, 0.0f, 0.0f);
  patch.coord[1] = Vector(0.0f, 1.0f, 0.0f);
  patch.coord[2] = Vector(0.0f, 0.0f, 1.0f);
  const int M = patch.maxEdgeLevel();
  if (index == kAllSubTriangles) patch.subdivideAll(M, 0);
  else patch.subdivideTo(M, index);
  return true;
}

void triChildCorners(const Vector in[3], Vector out[3], int c) {
  auto mid = [&](int a, int b) { return (in[a % 3] + in[b % 3]) * 0.5f; };
  if (c == 3) {
    out[0] = mid(0, 2);
    out[1] = mid(0, 1);
    out[2] = mid(1, 2);
    return;
  }
  out[0] = mid(c, c + 1);
  out[1] = mid(c, c + 2);
  out[2] = in[c];
}

void triLeafCorners(int levels, uint32_t index, Vector out[3]) {
  Vector cur[3] = {Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)};
  // The topmost split sits in the highest bit pair: for levels 2, index 7 takes child 1, then that
  // child's centre, 3.
  for (int r = std::clamp(levels, 0, kMaxSubdivLevel) - 1; r >= 0; r--) {
    Vector next[3];
    triChildCorners(cur, next, indexChild(index, r));
    std::copy(next, next + 3, cur);
  }
  std::copy(cur, cur + 3, out);
}

} // namespace LUtils
