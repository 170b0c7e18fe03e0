// Ear-clipping triangulation of the simple clockwise pieces that clipping
// cuts out of a trimmed cell.
#pragma once

#include "plugins/geometry/base/nurbs/tess_callbacks.h"
#include "plugins/geometry/base/nurbs/trim_loop.h"

namespace LUtils {

// Inside triangle a, b, c or on its border (tolerant signs).
bool pointInTriangle(const Point2d &a, const Point2d &b, const Point2d &c, const Point2d &p);

// Emits n - 2 triangles (P[i], P[prev], P[next]) for a polygon of n >= 3
// points; where no ear exists the first remaining point is cut anyway, so a
// counter-clockwise piece still gives n - 2 triangles.
void triangulateLoop(const TrimLoop &polygon, TriCallback &receiver);

} // namespace LUtils
