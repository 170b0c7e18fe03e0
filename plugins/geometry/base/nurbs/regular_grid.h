// The regular grid of a patch's parameter domain: U x V equal cells, two
// triangles each, trims and flatness not consulted.
#pragma once

namespace LUtils {

// One grid triangle as three (u, v) corners, counter-clockwise in the (u, v)
// plane; index counts the triangles from 0 in emission order.
class GridTriCallback {
public:
  virtual void gridTriangle(int index, const double u[3], const double v[3]) = 0;
  virtual ~GridTriCallback() = default;
};

// Cells i over u outside, j over v inside; the cell's corners c0 = (u0, v0),
// c1 = (u1, v0), c2 = (u1, v1), c3 = (u0, v1) give (c0, c1, c2) then
// (c0, c2, c3). Every edge is computed from its integer index, so shared
// edges match bit for bit. Returns the triangle count, 2 * U * V, or 0 when
// U or V is 0 or less.
int regularGridTriangles(double uMin, double uMax, double vMin, double vMax, int uSteps, int vSteps,
                         GridTriCallback &receiver);

} // namespace LUtils
