// MovingGrid: the displacement grid of a face over one time interval, with its
// pooled MovingGridTriangle primitives whose corners move linearly.
#pragma once

#include <cstddef>

#include "plugins/geometry/base/displacement/displacement_funcs.h"
#include "plugins/geometry/base/ondemand/displacement_grid.h"
#include "plugins/geometry/base/ondemand/object_pool.h"

namespace LUtils {

class MovingGrid;

// As StaticGridTriangle, with corners at the ray's time t (vel t + base, for
// the grid's t0 <= t < t1).
class MovingGridTriangle final : public MovingPrimitive {
public:
  int spare = 0;
  MovingGridTriangle *next = nullptr;

  static void *operator new(size_t) { return pool().allocate(); }
  static void operator delete(void *p) { ObjectPool::free(p); }
  static ObjectPool &pool();

  int intersect(RayHit &ray) override;
  int getPrimitiveType() override { return primitiveMovingGridTriangle; }
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  void getBBox(MovingBox &box) override;
  int canSplitBBox() override { return 1; }
  void splitBBox(int dim, float value, MovingBox &left, MovingBox &right) override;

  const MovingGrid *grid() const;
  void vertexNumbers(int out[3]) const;
  void cornersAt(float t, Vector out[3]) const;
  // The corners' values at time 0 and their velocities.
  void cornerData(Vector base[3], Vector vel[3]) const;
};

// A face's grid over one interval. buildVertices takes the corner positions,
// normals and face corners as their values at time 0 with velocities (a
// corner at time t is value + velocity t), the edge values and the moving
// displacement function, and displaces each vertex at times 0 and 1:
// base = the vertex at time 0, vel = its change to time 1.
class MovingGrid : public DisplacementGrid<MovingBox, MovingGridTriangle> {
public:
  Vector *base = nullptr;
  Vector *vel = nullptr;
  float t0 = 0.0f, t1 = 1.0f;

  ~MovingGrid() { freeVertices(); }
  int getPrimitiveType() override { return primitiveMovingGrid; }

  // The bytes of vertex data held.
  unsigned buildVertices(MovingDisplacementFunc &displacement, int threadIndex, int face, const Vector position[3],
                         const Vector positionVel[3], const Vector normal[3], const Vector normalVel[3],
                         const Vector faceCorners[3], const Vector faceCornersVel[3], const float edges[3]);
  unsigned freeVertices();
};

} // namespace LUtils
