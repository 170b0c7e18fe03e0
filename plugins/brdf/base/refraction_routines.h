// Refraction by Snell's law as the glass and refraction models bend their
// rays, and the ray-depth limit beyond which they spawn no child.
#pragma once

#include "utils/math/math.h"

namespace LUtils {

// No refraction child is made from a ray this deep.
constexpr int refractionDepthLimit = 150;
// The sine an entering ray takes when an ior below 1 would bend it past the
// surface (grazing entry).
constexpr float grazingEntrySine = 0.95f;

// Refracts the unit direction d at the unit normal n for ior (inside over
// outside). n.d >= 0 is a ray leaving the medium, with sin(t) = s * ior;
// otherwise entering, with sin(t) = s / ior. Directions within 1e-3 of the
// normal (s^2 < 1e-6) pass unchanged. True for total internal reflection,
// which only a leaving ray meets: out is then the mirror of d about n.
bool refractDir(const Vector &d, const Vector &n, float ior, Vector &out);

} // namespace LUtils
