// Snell refraction of the glass models.
#include "plugins/brdf/base/refraction_routines.h"

#include <cmath>

#include "plugins/brdf/base/brdf_routines.h"

namespace LUtils {

// Splits the bent ray into a part along the surface and one along the normal, sized by Snell's
// sine and the matching cosine.
bool refractDir(const Vector &d, const Vector &n, float ior, Vector &out) {
  const Vector c = crossf(n, d);
  const float s2 = c.lengthSqr();
  if (s2 < 1e-6f) {
    out = d;
    return false;
  }
  const float s = std::sqrt(s2);
  const bool leaving = dotf(n, d) >= 0.0f;
  float sinT = leaving ? s * ior : s / ior;
  if (sinT > 1.0f) {
    if (leaving) {
      out = mirrorDir(d, n);
      return true;
    }
    // Keeps the square root below real: cosT becomes sqrt(1 - 0.9025), about 0.312.
    sinT = grazingEntrySine;
  }
  const float cosT = std::sqrt(1.0f - sinT * sinT);
  const Vector t = crossf(c, n) / s;
  out = normalize(t * sinT + n * (leaving ? cosT : -cosT));
  return false;
}

} // namespace LUtils
