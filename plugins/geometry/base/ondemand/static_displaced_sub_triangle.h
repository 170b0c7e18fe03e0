// StaticDisplacedSubTriangle: a region of a displaced face small enough for
// one displacement grid, with the box of its displaced surface sampled when
// it is made.
#pragma once

#include <cstddef>

#include "plugins/geometry/base/ondemand/displacement_subdiv.h"
#include "plugins/geometry/base/ondemand/static_grid.h"

namespace LUtils {

class StaticDisplacedTriangle;

// Made by its triangle's expand (owner = that triangle) through addChild and
// init, freed by that triangle's collapse; pooled (no virtual destructor:
// delete it as a StaticDisplacedSubTriangle). Its own expand builds the grid
// and registers the grid triangles; collapse frees both. Normal queries only
// read and may run on any render thread while it is expanded.
class StaticDisplacedSubTriangle final : public StaticGrid {
public:
  // World corner positions and (unnormalised) corner normals.
  Vector P[3];
  Vector N[3];
  StaticDisplacementFunc *displacement = nullptr;
  // Values of the edges corner 0-1, 1-2, 2-0.
  float edgeSubdivs[3] = {1.0f, 1.0f, 1.0f};
  StaticDisplacedSubTriangle *next = nullptr;

  static void *operator new(size_t) { return pool().allocate(); }
  static void operator delete(void *p) { ObjectPool::free(p); }
  static ObjectPool &pool();

  // Keeps the region and samples the displacement at every grid vertex for
  // the box ("Presampling displacement..." through the displacement's
  // progress); a piece of constant displacement becomes a single grid
  // triangle. owner must already be the creating triangle.
  void init(StaticDisplacementFunc *d, const float edges[3], const Vector p[3], const Vector n[3],
            const Vector faceCorners[3], int threadIndex);

  int getPrimitiveType() override { return primitiveStaticDisplacedSubTriangle; }
  // The hit grid triangle's own.
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  // The displaced surface's normal at the bundle's current hit, by central
  // differences over the region; not normalised.
  Vector &getNormalBundle(Vector &out, const RayBundle &rays) override;
  int getChildIndex(GeometryGenerator *child) override { return child->id - childIdBase; }
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;

  // The displaced surface's normal at the ray's hit from two world steps of
  // length step; not normalised.
  Vector &getSteppedNormal(Vector &out, const RayHit &ray, float step);

  StaticDisplacedTriangle *faceTriangle() const;
  // The face this region lies on (its face triangle's index in the mesh).
  int faceIndex() const;
};

} // namespace LUtils
