// The two callbacks of tessellation: the partition hands each leaf cell to a
// PartitionCallback, and a tessellated cell hands each triangle, as three
// parameter-plane points (x = v, y = u), to a TriCallback.
#pragma once

#include "plugins/geometry/base/nurbs/trim_loop.h"

namespace LUtils {

class PartitionNode;

// Implemented by the cell-primitive maker and the static tessellation.
class PartitionCallback {
public:
  virtual void processCell(PartitionNode &cell) = 0;
  virtual ~PartitionCallback() = default;
};

// Implemented by the triangle emitters; the base ignores every triangle.
class TriCallback {
public:
  virtual void emitTriangle(const Point2d &a, const Point2d &b, const Point2d &c) { (void)a, (void)b, (void)c; }
  virtual ~TriCallback() = default;
};

} // namespace LUtils
