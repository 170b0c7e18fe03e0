// The regular grid's triangle order, shared by the compile and its tests.
#include "plugins/geometry/base/nurbs/regular_grid.h"

namespace LUtils {

// Cuts a parameter rectangle into cells and sends the receiver two triangles per cell under one
// running index. With 2 x 3 steps, cell (1, 2) gets indices 10 and 11.
int regularGridTriangles(double uMin, double uMax, double vMin, double vMax, int uSteps, int vSteps,
                         GridTriCallback &receiver) {
  if (uSteps <= 0 || vSteps <= 0) return 0;
  const double du = (uMax - uMin) / uSteps;
  const double dv = (vMax - vMin) / vSteps;
  int n = 0;
  for (int i = 0; i < uSteps; ++i) {
    // At the last cell u1 is uMin + uSteps * du, which rounding can leave slightly off uMax.
    const double u0 = uMin + i * du, u1 = uMin + (i + 1) * du;
    for (int j = 0; j < vSteps; ++j) {
      const double v0 = vMin + j * dv, v1 = vMin + (j + 1) * dv;
      const double evenU[3] = {u0, u1, u1}, evenV[3] = {v0, v0, v1};
      receiver.gridTriangle(n++, evenU, evenV);
      const double oddU[3] = {u0, u1, u0}, oddV[3] = {v0, v1, v1};
      receiver.gridTriangle(n++, oddU, oddV);
    }
  }
  return n;
}

} // namespace LUtils
