// Intersection and difference of two clockwise simple polygons of the
// parameter plane, for clipping cells against trim loops.
#pragma once

#include <vector>

#include "plugins/geometry/base/nurbs/trim_loop.h"

namespace LUtils {

// Appends the pieces of A ∩ B (clockwise, each strictly smaller than A).
void intersectLoops(const TrimLoop &a, const TrimLoop &b, std::vector<TrimLoop> &out);

// Appends the pieces of A minus B. Returns 0 when the polygons crossed or
// touched, 1 when A lies wholly in B, 2 when B lies wholly in A (nothing
// appended in either case) and 3 when they are apart (A appended).
int subtractLoop(const TrimLoop &a, const TrimLoop &b, std::vector<TrimLoop> &out);

} // namespace LUtils
