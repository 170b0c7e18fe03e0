// DisplacementGrid's operations, compiled with the two grid classes.
#pragma once

#include <algorithm>

#include "plugins/geometry/base/ondemand/displacement_grid.h"

namespace LUtils {

namespace gridbox {

// Gives a displacement grid its triangles and takes them back, for whichever box and triangle
// types it is compiled with. expand needs the vertex data built first: it reads n and any
// visibility bits, links the triangles into children and registers them with the raycaster.
// collapse walks the same list to unregister them, then frees it. The box splits clamp copies of
// the grid's own box and do not look at its triangles.
inline void clampAt(StaticBox &b, int axis, float value, bool left) {
  if (left) b.max[axis] = std::min(b.max[axis], value);
  else b.min[axis] = std::max(b.min[axis], value);
}

inline void split(const StaticBox &box, int dim, float value, StaticBox &left, StaticBox &right) {
  left = right = box;
  clampAt(left, dim, value, true);
  clampAt(right, dim, value, false);
}

inline void split(const MovingBox &box, int dim, float value, MovingBox &left, MovingBox &right) {
  left = right = box;
  // dim packs two choices: 5 is axis 1 of box1 (5 & 3 = 1, 5 >> 2 = 1), while 1 is axis 1 of box0.
  const int axis = dim & 3;
  clampAt((dim >> 2) ? left.box1 : left.box0, axis, value, true);
  clampAt((dim >> 2) ? right.box1 : right.box0, axis, value, false);
}

} // namespace gridbox

template <class Box, class Tri>
void DisplacementGrid<Box, Tri>::splitBBox(int dim, float value, Box &left, Box &right) {
  gridbox::split(box, dim, value, left, right);
}

template <class Box, class Tri>
unsigned DisplacementGrid<Box, Tri>::expand(DynamicRaycaster *raycaster, int threadIndex) {
  if (n <= 0 || incomplete) return 0;
  // Reserved once and kept through collapse, so a later expand gives the triangles the same ids.
  // The range includes numbers that name no triangle: n = 4 takes 32 for 16 triangles.
  if (childIdBase == -1) childIdBase = raycaster->takeIndices(2 * n * n);
  unsigned made = 0;
  auto make = [&](int t) {
    if (!grid::triangleExists(n, t)) return;
    if (visible) {
      int v[3];
      grid::triangleVertices(n, t, v);
      // One visible corner is enough to keep a triangle; it is left out only when all three are
      // hidden.
      if (!isVisible(v[0]) && !isVisible(v[1]) && !isVisible(v[2])) return;
    }
    addChild(children, this, childIdBase + t);
    made++;
  };
  // Column 0 has no upper triangle. For n = 2 the calls are 0, 5, 1, then 2: n^2 = 4 triangles.
  for (int r = 0; r < n; r++) {
    make(grid::lowerIndex(n, r, 0));
    for (int c = 1; c <= n - 1 - r; c++) {
      make(grid::upperIndex(n, r, c));
      make(grid::lowerIndex(n, r, c));
    }
  }
  for (Tri *t = children.head; t; t = t->next) raycaster->addPrimitive(threadIndex, t, t->owner, t->id);
  return made * unsigned(sizeof(Tri));
}

template <class Box, class Tri>
unsigned DisplacementGrid<Box, Tri>::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  for (Tri *t = children.head; t; t = t->next) raycaster->removePrimitive(threadIndex, t);
  return unsigned(freeChildren(children)) * unsigned(sizeof(Tri));
}

// Turns weights within triangle t into weights of the region's corners by blending its cells'
// coordinates. With n = 4, t = 0 and w = (0, 1, 0), the cell is row 0, column 1, giving (0.75,
// 0.25, 0).
template <class Box, class Tri> Vector DisplacementGrid<Box, Tri>::regionWeights(int t, const float w[3]) const {
  int rows[3], cols[3];
  grid::triangleCells(n, t, rows, cols);
  float u = 0.0f, v = 0.0f;
  for (int k = 0; k < 3; k++) {
    u += w[k] * float(cols[k]) / float(n);
    v += w[k] * float(rows[k]) / float(n);
  }
  return Vector(1.0f - u - v, u, v);
}

template <class Box, class Tri> unsigned DisplacementGrid<Box, Tri>::makeVisibility(int nv, float wl) {
  // The negated test also catches a NaN level; visible then stays null, which expand takes as
  // nothing hidden.
  if (!(wl >= kNoWaterLevel)) return 0;
  const int bytes = grid::visibilityBytes(nv);
  // The trailing () zeroes the bits, so no vertex is marked until the vertex build does it.
  visible = new unsigned char[size_t(bytes)]();
  return unsigned(bytes);
}

template <class Box, class Tri> unsigned DisplacementGrid<Box, Tri>::freeVisibility() {
  if (!visible) return 0;
  delete[] visible;
  visible = nullptr;
  return unsigned(grid::visibilityBytes(grid::vertexCount(n)));
}

} // namespace LUtils
