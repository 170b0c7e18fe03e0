// The shading normal of a displaced surface by finite differences of its
// displacement, shared by the static and moving displaced grids.
#pragma once

#include "utils/math/math.h"

namespace LUtils {
namespace displaced {

// Parameter step of the central differences over a region.
constexpr float kRegionStep = 0.01f;

// n / |n| when |n| exceeds 1e-12, else n.
Vector unitNormal(const Vector &n);
// (2 a + n da) x (2 b + n db) in double precision, not normalised: the
// normal of the surface whose tangents over one step are a and b and whose
// displacement along n changes by da and db over twice that step.
Vector differenceNormal(const Vector &a, const Vector &b, const Vector &n, float da, float db);
// t made perpendicular to n and scaled to kRegionStep times its own length.
Vector regionTangent(const Vector &t, const Vector &n);

// Two world tangent steps of length s perpendicular to the unit normal n, and
// each as the step (du, dv) of face weights along the face edges f1 - f0 and
// f2 - f0 that it projects to along n.
struct TangentSteps {
  Vector t[2];
  float du[2], dv[2];
};
TangentSteps tangentSteps(const Vector &n, float s, const Vector f[3]);

// The normal at region coordinates (w, u, v) of a region with world corners p
// whose corners in face weights are `corners`; dispZ(face weights) is the
// displacement there.
template <class DispZ>
Vector regionDifferenceNormal(const Vector &n, const Vector p[3], const Vector corners[3], const Vector &wuv,
                              DispZ dispZ) {
  auto at = [&](float w, float u, float v) { return dispZ(corners[0] * w + corners[1] * u + corners[2] * v); };
  // Each step moves weight from corner 0, so that the points stay on the
  // region and the step runs along the region's edge, as the tangent does.
  const float h = kRegionStep;
  const float du = at(wuv.x - h, wuv.y + h, wuv.z) - at(wuv.x + h, wuv.y - h, wuv.z);
  const float dv = at(wuv.x - h, wuv.y, wuv.z + h) - at(wuv.x + h, wuv.y, wuv.z - h);
  return differenceNormal(regionTangent(p[1] - p[0], n), regionTangent(p[2] - p[0], n), n, du, dv);
}

// The normal at face weights fw from two world steps of length s (face
// corners f at the time of the query).
template <class DispZ>
Vector steppedNormal(const Vector &n, const Vector f[3], const Vector &fw, float s, DispZ dispZ) {
  const TangentSteps st = tangentSteps(n, s, f);
  float d[2];
  for (int k = 0; k < 2; k++) {
    const Vector step(-st.du[k] - st.dv[k], st.du[k], st.dv[k]);
    d[k] = dispZ(fw + step) - dispZ(fw - step);
  }
  return differenceNormal(st.t[0], st.t[1], n, d[0], d[1]);
}

} // namespace displaced
} // namespace LUtils
