// DrawCallback: where the subdivision engine hands its leaf triangles and asks
// how far to displace each limit point; VertexPair, the two motion samples of
// every point and normal the engine handles.
#pragma once

#include <cstdint>

#include "utils/math/vector.h"

namespace LUtils {

// A point (or normal) at the start (p[0]) and at the end (p[1]) of a motion
// interval; both are equal for a static patch.
struct VertexPair {
  Vector p[2];
};

// Sub-triangle index that asks an entry point to draw every leaf of a patch.
constexpr uint32_t kAllSubTriangles = 0xFFFFFFFFu;
// Set in the sub-triangle index of a quad leaf's second triangle.
constexpr uint32_t kQuadSecondTriangle = 1u << 20;

// Made on the stack of the operation that draws a patch and used by that one
// thread only; the engine calls it synchronously from inside drawTriPatch or
// drawQuadPatch. Every array passed is valid only during the call.
// Coordinates are the point's place in the patch's base face: barycentric
// weights for a triangle patch, (0, u, v) for a quad patch.
class DrawCallback {
public:
  // One leaf triangle, corners in the order that becomes the leaf's vertex
  // order: displaced limit positions, undisplaced limit normals (not always
  // unit length), coordinates and its sub-triangle index.
  virtual void drawTriangle(const VertexPair pos[3], const VertexPair nrm[3], const Vector coords[3],
                            uint32_t index) = 0;
  // Displacement along the normal of count points (the engine always asks for
  // one, with the amount preset to 0); an implementation may leave amounts
  // untouched.
  virtual void getDisplacement(int count, const VertexPair *pos, const VertexPair *nrm, const Vector *coords,
                               float *amounts) = 0;

protected:
  ~DrawCallback() = default;
};

} // namespace LUtils
