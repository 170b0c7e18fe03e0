// The per-hit arithmetic of a tessellated NURBS surface: the surface
// parameter under a hit, the shading normal where the surface has none, and
// the matrix from a world offset to normalised (u, v) and the normal.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {

// (u, v) = sum of bary[k] * corner k, in double.
void hitParameter(const float bary[3], const double cornerU[3], const double cornerV[3], double &u, double &v);

// s * evaluated, or the already signed geometric normal where the evaluated
// normal is zero or not finite (a pole, a cone apex), so a degenerate point
// still shades with a usable direction.
Vector hitShadingNormal(const Vector &evaluated, const Vector &signedGeometric, float s);

// The inverse of the matrix with columns dPdu, dPdv, n (double, stored as
// float), its first row times uScale and its second times vScale. Dependent
// columns give the zero matrix and false.
bool nurbsMappingMatrix(const Vector &dPdu, const Vector &dPdv, const Vector &n, double uScale, double vScale,
                        float rows[3][3]);

} // namespace LUtils
