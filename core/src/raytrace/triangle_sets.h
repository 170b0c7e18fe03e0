// The ray server's triangle stores: static triangles and moving triangles, each
// with its tree and a copy of the corners packed in tree order for the test.
#pragma once

#include <vector>

#include "lumo/geometry/ray_server_triangle.h"
#include "core/src/raytrace/bvh_builder.h"
#include "core/src/raytrace/watertight.h"

namespace LUtils {

// Filled on the compile thread, built once, then read by any number of
// render threads. Triangles with non-finite corners stay registered but are
// left out of the tree.
class StaticTriangleSet {
 public:
  void add(GeometryGenerator *owner, int index, const float corners[9]);
  void build(const BvhBuildSettings &settings, int threadCount, ThreadManager *tm, ProgressCallback *progress);
  bool intersect(RayHit &ray, const TraversalRay &tr, const WatertightRay &wr) const;
  void clear();
  size_t size() const { return prims_.size(); }
  const StaticBox &bounds() const { return bvh_.bounds; }
  const Bvh &tree() const { return bvh_; }
  uint64_t bytes() const;
  const RayServerTriangle &triangle(size_t i) const { return prims_[i]; }

 private:
  struct Packed {
    float c[9];  // corners 0, 1, 2
    int id;
    uint32_t tri;
  };
  std::vector<RayServerTriangle> prims_;
  std::vector<float> corners_;
  std::vector<Packed> packed_;
  Bvh bvh_;
};

// Moving triangles in a tree over their swept boxes, tested at the ray's time
// with the corners interpolated in double precision.
class MovingTriangleSet {
 public:
  void add(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0, float t1);
  void build(const BvhBuildSettings &settings, int threadCount, ThreadManager *tm, ProgressCallback *progress);
  bool intersect(RayHit &ray, const TraversalRay &tr, const WatertightRay &wr) const;
  void clear();
  size_t size() const { return prims_.size(); }
  const StaticBox &bounds() const { return bvh_.bounds; }
  uint64_t bytes() const;

 private:
  struct Packed {
    float s[9], e[9];
    float t0, t1;
    int id;
    uint32_t tri;
  };
  std::vector<RayServerMovingTriangle> prims_;
  std::vector<float> corners_;  // 18 per triangle: start corners, end corners
  std::vector<Packed> packed_;
  Bvh bvh_;
};

// The nine floats of a moving triangle at time t: s * (1 - f) + e * f with
// f = (t - t0) / (t1 - t0), in the precision of Real.
template <class Real>
inline void movingCornersAt(const float *s, const float *e, float t0, float t1, float t, Real out[9]) {
  Real f = (Real(t) - Real(t0)) / (Real(t1) - Real(t0));
  for (int k = 0; k < 9; k++) out[k] = Real(s[k]) * (Real(1) - f) + Real(e[k]) * f;
}

// The boxes of a triangle's parts below and above an axis plane, clipped to
// `box` (the reference's current box).
void splitTriangleBox(const float *corners, const StaticBox &box, int axis, float pos, StaticBox &left,
                      StaticBox &right);

} // namespace LUtils
