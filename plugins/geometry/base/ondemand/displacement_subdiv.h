// The adaptive cut of a displaced triangle: regions halved at their edge
// midpoints until each is small enough to become one displacement grid, or
// deep enough to be left to a child triangle's own expand.
#pragma once

#include "utils/math/math.h"

namespace LUtils {

// The kind codes the displaced triangles answer (their grid triangles answer
// the grid triangle codes).
enum DisplacedPrimitiveType {
  primitiveStaticDisplacedTriangle = 0x1000,
  primitiveStaticDisplacedSubTriangle = 0x1010,
  primitiveMovingDisplacedTriangle = 0x1020,
};

// A region whose largest edge value is at most this becomes a grid.
constexpr float kGridRegionSegments = 16.0f;
// Below this depth every region that is too big for a grid is cut again;
// from it on, one that still wants kDeferredRegionSegments or more segments
// is handed to a child triangle instead.
constexpr int kDeferDepth = 5;
constexpr float kDeferredRegionSegments = 512.0f;

// Receives the regions of one cut, in a fixed order, on the thread that runs
// it. Corners are barycentric weights of the triangle being cut; edge values
// are those of the region's edges corner 0-1, 1-2, 2-0.
class DisplacementSubdivCallback {
public:
  // asGrid 1: a region for a grid; 0: one for a child triangle.
  virtual void addRegion(const float edges[3], const Vector corners[3], int asGrid) = 0;
  // Segments wanted along the world-space edge a-b.
  virtual float edgeSubdivs(const Vector &a, const Vector &b) = 0;

protected:
  ~DisplacementSubdivCallback() = default;
};

// v blended with the weights (w, u, s) of corners 0, 1, 2.
inline Vector blendCorners(const Vector v[3], float w, float u, float s) { return v[0] * w + v[1] * u + v[2] * s; }
inline Vector blendCorners(const Vector v[3], const Vector &w) { return blendCorners(v, w.x, w.y, w.z); }

// Cuts the region (a, b, c) of the triangle with world corners p, at the
// given depth (0 for the whole triangle). A cut region's edges want at most
// half of what its parent's largest edge wanted (cap: what this region's may
// want), as they do when the edge values follow the edges' lengths: edge
// values that do not shrink with the region (an edge length of 0) still end
// the cut. The same arguments always give the same regions in the same order.
void subdivideRegion(DisplacementSubdivCallback &cb, const Vector p[3], const Vector &a, const Vector &b,
                     const Vector &c, int depth, float cap = 1e30f);

} // namespace LUtils
