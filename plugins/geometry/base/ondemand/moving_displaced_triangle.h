// MovingDisplacedTriangle: a displaced face over one motion interval, one
// displacement grid over the whole face whose box is sampled when it is made.
#pragma once

#include "plugins/geometry/base/ondemand/displacement_subdiv.h"
#include "plugins/geometry/base/ondemand/moving_grid.h"

namespace LUtils {

// Lives in its moving mesh primitive's array (owner = the primitive, whose
// getChildIndex gives the face index) from the primitive's expand to its
// collapse. Corner k at time t is Pbase[k] + Pvel[k] t, its normal
// Nbase[k] + Nvel[k] t (t the normalised frame time). Its expand builds the
// grid at times 0 and 1 and registers the grid triangles; collapse frees
// both. Normal queries only read, on any render thread.
class MovingDisplacedTriangle final : public MovingGrid {
public:
  Vector Pbase[3], Nbase[3];
  Vector Pvel[3], Nvel[3];
  MovingDisplacementFunc *displacement = nullptr;
  float edgeSubdivs[3] = {1.0f, 1.0f, 1.0f};

  // Corners p0, normals n0 at time time0 and p1, n1 at time1, for the
  // interval [time0, time1) (equal times: no motion). Samples the
  // displacement at every grid vertex at times 0 and 1 for the box.
  void init(MovingDisplacementFunc *d, const float edges[3], const Vector p0[3], const Vector n0[3], const Vector p1[3],
            const Vector n1[3], float time0, float time1, int threadIndex, GeometryGenerator *owner, int id);

  int getPrimitiveType() override { return primitiveMovingDisplacedTriangle; }
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  // As the static sub-triangle's, with the corners, normal and displacement
  // at the ray's time.
  Vector &getNormalBundle(Vector &out, const RayBundle &rays) override;
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;
  Vector &getSteppedNormal(Vector &out, const RayHit &ray, float step);

  int faceIndex();
  void cornersAt(float t, Vector out[3]) const;
};

} // namespace LUtils
