// TriSubdivMesh: the subdivision patch of one base triangle whose edges are all
// visible, its four children per level, and drawTriPatch, its entry point.
#pragma once

#include "plugins/geometry/base/subdivision/subdiv_mesh.h"

namespace LUtils {

// Children 0..2 sit at parent corners 0..2 (their corner 2), child 3 is the
// centre; `coord` holds barycentric weights in the base face.
class TriSubdivMesh : public SubdivMesh<3> {
public:
  void subdivideAll(int levels, uint32_t index) { subdividePatch(*this, levels, index, true); }
  void subdivideTo(int levels, uint32_t index) { subdividePatch(*this, levels, index, false); }
  // Child c of this patch from its refined patch A.
  void makeChild(const TriSubdivMesh &A, TriSubdivMesh &child, int c) const;
  void drawLeaf(uint32_t index, bool onlyOne);
  // The ring of the new vertex on edge (i - 1, i) of refined patch A, rotated
  // by rot; returns its last index (4 on a border edge, 6 or 7 inside).
  static int edgeVertexRing(const TriSubdivMesh &A, int i, RingEntry *out, int rot, bool border);
};

// Draws the patch of a base face into cb: levels per patch edge (edge k joins
// corners k and k + 1; clamped to 0..kMaxSubdivLevel), the face's gathered
// rings and gaps, the interval end's positions (indexed like mesh.positions)
// or null, and kAllSubTriangles or the one leaf to draw. False, drawing
// nothing, when the rings are malformed.
bool drawTriPatch(const SmoothedBaseMesh &mesh, const int levels[3], DrawCallback *cb, const CornerRing rings[3],
                  const int gaps[3], const Vector *endPositions, uint32_t index);

// Coordinates of child c's corners from its parent's.
void triChildCorners(const Vector in[3], Vector out[3], int c);
// Barycentric corners, in the base face, of the leaf `index` names in a
// traversal of `levels` levels (clamped as in drawTriPatch).
void triLeafCorners(int levels, uint32_t index, Vector out[3]);

} // namespace LUtils
