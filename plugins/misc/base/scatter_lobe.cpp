// Scatter distances, the scattering lobe and its frame.
#include "plugins/misc/base/scatter_lobe.h"

#include <cmath>

namespace LumoMisc {

namespace {

// Two fixed directions to build the frame from: the second where the ray
// runs along the first.
const Vector kFrameAxis(0.64378202f, 0.98431998f, 0.32463199f);
const Vector kFrameAxisAlternative(0.43290201f, 0.43222999f, 0.90895301f);

Vector crossDouble(const Vector &a, const Vector &b) {
  const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
  return Vector(float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx));
}

} // namespace

float scatterDistance(float xi, float logM) { return std::log(xi) / logM; }

Vector scatterLobe(float u, float phi, float backward, float coeff) {
  const float e = 1.0f / (coeff + 1.0f);
  const bool back = backward > 0.0f && u <= backward;
  const float x = back ? u / backward : (backward < 1.0f ? (u - backward) / (1.0f - backward) : 0.0f);
  const float c = std::pow(std::fmax(0.0f, std::fmin(1.0f, x)), e);
  const float s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
  const float sign = back ? -1.0f : 1.0f;
  return Vector(sign * s * std::cos(phi), sign * s * std::sin(phi), sign * c);
}

void scatterFrame(const Vector &d, Vector &e1, Vector &e2) {
  Vector a = crossDouble(d, kFrameAxis);
  if (a.lengthSqr() < 1e-12f) a = crossDouble(d, kFrameAxisAlternative);
  e1 = LUtils::normalize(a);
  e2 = LUtils::normalize(crossDouble(d, e1));
}

} // namespace LumoMisc
