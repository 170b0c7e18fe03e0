// QuadSubdivMesh: the subdivision patch of two base triangles that share a
// hidden edge, split into four quads per level and drawn as two triangles per
// leaf, and drawQuadPatch, its entry point.
#pragma once

#include "plugins/geometry/base/subdivision/subdiv_mesh.h"

namespace LUtils {

// Child c is the quad at parent corner c: its corners are the face point, the
// new vertex on edge (c - 1, c), parent corner c and the new vertex on edge
// (c, c + 1). `coord` holds (0, u, v) in the base quad, the hidden edge on
// u + v = 1.
class QuadSubdivMesh : public SubdivMesh<4> {
public:
  VertexPair faceCentre = {}; // face point of the patch a refined patch came from
  int diagonalCorner = 1;     // a leaf splits along corners d and d + 2

  void subdivideAll(int levels, uint32_t index) { subdividePatch(*this, levels, index, true); }
  void subdivideTo(int levels, uint32_t index) { subdividePatch(*this, levels, index, false); }
  void refine(QuadSubdivMesh &out) const;
  void makeChild(const QuadSubdivMesh &A, QuadSubdivMesh &child, int c) const;
  // Both triangles, or (onlyOne) the one bit 20 of the index names.
  void drawLeaf(uint32_t index, bool onlyOne);
  // Child c's rings from this refined patch.
  void childRings(QuadSubdivMesh &child, int c) const;
};

// As drawTriPatch, for the four rings of a quad patch (gatherQuadCornerRings).
bool drawQuadPatch(const SmoothedBaseMesh &mesh, const int levels[4], DrawCallback *cb, const CornerRing rings[4],
                   const int gaps[4], const Vector *endPositions, uint32_t index);

// Average of four points, per sample.
VertexPair quadCentre(const VertexPair &a, const VertexPair &b, const VertexPair &c, const VertexPair &d);
void quadChildCorners(const Vector in[4], Vector out[4], int c);
// (0, u, v) corners of the leaf triangle `index` (bit 20 included) names in a
// traversal of `levels` levels (clamped as in drawQuadPatch).
void quadLeafCorners(int levels, uint32_t index, Vector out[3]);

} // namespace LUtils
