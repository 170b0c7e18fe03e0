// StaticGrid: the displacement grid of a region of a face, with its pooled
// StaticGridTriangle primitives over the grid's displaced vertices.
#pragma once

#include <cstddef>

#include "plugins/geometry/base/displacement/displacement_funcs.h"
#include "plugins/geometry/base/ondemand/displacement_grid.h"
#include "plugins/geometry/base/ondemand/object_pool.h"

namespace LUtils {

class StaticGrid;

// Knows only its grid (`owner`) and its local index (id - childIdBase); its
// corners are the grid's vertices. Pooled like StaticTriangle (no virtual
// destructor: delete it as a StaticGridTriangle).
class StaticGridTriangle final : public StaticPrimitive {
public:
  int spare = 0;
  StaticGridTriangle *next = nullptr;

  static void *operator new(size_t) { return pool().allocate(); }
  static void operator delete(void *p) { ObjectPool::free(p); }
  static ObjectPool &pool();

  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveStaticGridTriangle; }
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  void getBBox(StaticBox &box) override;
  int canSplitBBox() override { return 1; }
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override;

  const StaticGrid *grid() const;
  void corners(Vector out[3]) const;
};

// A region's grid. buildVertices takes what the owner holds of its region:
// the face index, the region's corner positions and (unnormalised) normals,
// the face triangle's corners (for displacements with a tangential part), the
// three edge subdivision values and the displacement function; vertex k is
// P + N d.z + (F1 - F0) d.x + (F2 - F0) d.y, with d the displacement
// geomorphed between the lattices around the level wanted there.
class StaticGrid : public DisplacementGrid<StaticBox, StaticGridTriangle> {
public:
  Vector *vertices = nullptr;

  ~StaticGrid() { freeVertices(); }
  int getPrimitiveType() override { return primitiveStaticGrid; }

  // The bytes of vertex data held (nothing after an abort before the first
  // row). An abort during the passes leaves the grid incomplete: its vertex
  // data stays held (and is reported) but expand makes no triangle.
  unsigned buildVertices(StaticDisplacementFunc &displacement, int threadIndex, int face, const Vector position[3],
                         const Vector normal[3], const Vector faceCorners[3], const float edges[3]);
  // Frees the vertex data; the bytes buildVertices reported.
  unsigned freeVertices();
};

} // namespace LUtils
