// Hit parameter, degenerate-normal fallback and mapping matrix.
#include "plugins/geometry/base/nurbs/nurbs_hit_math.h"

#include <cmath>

namespace LUtils {

namespace {

// Blends corner parameters, picks a shading normal and inverts the surface frame at a hit. The
// vectors arrive in float, and the matrix inversion widens them to this double triple so that its
// cross products and determinant lose less to rounding.
struct D3 {
  double x, y, z;
};

D3 toD3(const Vector &a) { return {a.x, a.y, a.z}; }
D3 crossD3(const D3 &a, const D3 &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dotD3(const D3 &a, const D3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

void hitParameter(const float bary[3], const double cornerU[3], const double cornerV[3], double &u, double &v) {
  u = 0.0;
  v = 0.0;
  for (int k = 0; k < 3; ++k) {
    u += double(bary[k]) * cornerU[k];
    v += double(bary[k]) * cornerV[k];
  }
}

Vector hitShadingNormal(const Vector &evaluated, const Vector &signedGeometric, float s) {
  const float len2 = evaluated.x * evaluated.x + evaluated.y * evaluated.y + evaluated.z * evaluated.z;
  // The negated comparison also catches NaN, and the second test a squared length that overflowed
  // to infinity.
  if (!(len2 > 0.0f) || !std::isfinite(len2)) return signedGeometric;
  return Vector(s * evaluated.x, s * evaluated.y, s * evaluated.z);
}

bool nurbsMappingMatrix(const Vector &dPdu, const Vector &dPdv, const Vector &n, double uScale, double vScale,
                        float rows[3][3]) {
  const D3 a = toD3(dPdu), b = toD3(dPdv), c = toD3(n);
  const D3 ab = crossD3(a, b);
  const double det = dotD3(ab, c);
  if (det == 0.0 || !std::isfinite(det)) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) rows[r][k] = 0.0f;
    return false;
  }
  // The rows of the inverse are the cross products of the other two columns over the determinant.
  // For dPdu (2,0,0), dPdv (0,4,0) and n (0,0,1) the determinant is 8 and the first row is (4,0,0)
  // / 8, so an offset of 2 along x gives u = 1 before scaling.
  const D3 inv[3] = {crossD3(b, c), crossD3(c, a), ab};
  const double scale[3] = {uScale, vScale, 1.0};
  for (int r = 0; r < 3; ++r) {
    // The inverse is stored first; the scales then apply to stored values.
    rows[r][0] = float(double(float(inv[r].x / det)) * scale[r]);
    rows[r][1] = float(double(float(inv[r].y / det)) * scale[r]);
    rows[r][2] = float(double(float(inv[r].z / det)) * scale[r]);
  }
  return true;
}

} // namespace LUtils
