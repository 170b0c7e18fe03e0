// DisplacementGrid: what the static and moving displacement grids share: the
// region, its resolution and visibility, and the pooled grid triangles their
// expand registers over the grid's vertices.
#pragma once

#include <cstdint>

#include "lumo/geometry/dynamic_primitive.h"
#include "lumo/geometry/dynamic_raycaster.h"
#include "plugins/geometry/base/ondemand/child_list.h"
#include "plugins/geometry/base/ondemand/grid_lattice.h"

namespace LUtils {

// Below this a water level means none.
constexpr float kNoWaterLevel = -1e10f;

// Part of an owner class that sets `box` and `corners`, builds the vertex
// data (the subclasses' build operations) and then calls expand; collapse
// removes the grid triangles, and the owner then frees the vertex data. The
// owner fills the hit records (fillHit climbs from triangle to grid to its
// owner). Expand and collapse of one grid run on one render thread at a time;
// intersection only reads the grid and may run on any render thread while it
// is expanded. Tri is the grid's pooled triangle class.
template <class Box, class Tri> class DisplacementGrid : public DynamicPrimitive<Box> {
public:
  // Id of the grid triangle with local index 0; -1 until the first expand,
  // which reserves 2 n^2 ids that every later expand uses again.
  int childIdBase = -1;
  ChildList<Tri> children;
  Box box;
  // The region's corners as barycentric weights of the whole face.
  Vector corners[3] = {Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)};
  int n = 0;
  // One bit per vertex, set when it is displaced at or above the water
  // level; null without a water level.
  unsigned char *visible = nullptr;
  // The vertex build stopped before every vertex had a value: the frame is
  // being abandoned, and no grid triangle is made over such vertices.
  bool incomplete = false;

  int isDynamic() override { return 1; }
  int canSplitBBox() override { return 1; }
  void getBBox(Box &out) override { out = box; }
  // box clipped at the plane on each side.
  void splitBBox(int dim, float value, Box &left, Box &right) override;
  // Creates the grid triangles of every existing triangle with a vertex at or
  // above the water level and registers them, newest first. The bytes of the
  // triangles made (none without vertices or after an incomplete build).
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  // Unregisters and frees every grid triangle; the bytes they held.
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;

  bool isVisible(int vertex) const { return !visible || ((visible[vertex / 8] >> (vertex % 8)) & 1); }
  // The region coordinates (w, u, v) of a hit with weights w on grid
  // triangle t, and its face weights.
  Vector regionWeights(int t, const float w[3]) const;
  Vector faceWeights(int t, const float w[3]) const {
    const Vector r = regionWeights(t, w);
    return faceWeightsAt(r.x, r.y, r.z);
  }
  // The face weights of region coordinates (w, u, v).
  Vector faceWeightsAt(float w, float u, float v) const { return corners[0] * w + corners[1] * u + corners[2] * v; }

protected:
  ~DisplacementGrid() { freeChildren(children); }
  // A zeroed visibility array for nv vertices when wl is a water level; its bytes.
  unsigned makeVisibility(int nv, float wl);
  void markVisible(int vertex) { visible[vertex / 8] |= (unsigned char)(1u << (vertex % 8)); }
  unsigned freeVisibility();
};

} // namespace LUtils
