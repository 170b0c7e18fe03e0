// Vertex welding of a static mesh: vertices that share a box of the given
// threshold on all three axes are mapped onto one survivor.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {

// Sorts idx[s..e] (inclusive) by the axis coordinate of the vertices they
// name, ties (and NaN, which sorts last) by vertex index, in O(n log n).
void sortByAxis(const Vector *verts, int *idx, int s, int e, int axis);

// Fills remap (one int per vertex) so that every vertex that joins a run on
// x, then y, then z (each coordinate within threshold of the run's first
// vertex) names that first vertex; others name themselves. Returns false
// when nothing joins (remap is then the identity, or untouched for fewer than
// two vertices or a negative or NaN threshold, which join nothing).
bool computeWeldRemap(const Vector *verts, int numVerts, float threshold, int *remap);

} // namespace LUtils
