// Inside the core's shading: limits, the volume of a hit, the shadow-ray
// loop and the options of a context's render.
#pragma once

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "lumo/lumo_context.h"
#include "lumo/lumo_params.h"
#include "lumo/sequence_data.h"

namespace LUtils {

class DMCSampler;
class LightInterface;
class PluginManager;

namespace shading {

// No context spawns beyond this depth, whatever the render's limits.
constexpr int maxRayLevel = 64;

// The options of a context with no sequence, and its sampler.
extern const LumoParams defaultParams;
DMCSampler &defaultSampler();
// The render options of the context's sequence (defaults without one). In
// line: the shading asks for them a few times at every point.
inline const LumoParams &paramsOf(const LumoContext &rc) {
  return rc.sequenceData ? rc.sequenceData->params : defaultParams;
}
// The sequence's deterministic sampler, or the core's own default one.
inline DMCSampler &samplerOf(const LumoContext &rc) {
  return rc.sequenceData && rc.sequenceData->dmcSampler ? *rc.sequenceData->dmcSampler : defaultSampler();
}
// The volume the hit record carries (a VolumetricInterface), or null.
LumoVolume *volumeOfHit(const LumoContext &rc);
// Traces a shadow context's ray through every surface on it: transmitted
// is the product of the transparencies passed, opacity 1 - transmitted, the
// result colour what the surfaces add. Non-zero when something was hit.
int traceShadowRay(LumoContext &rc);
// child goes through the surface rc is shading: on a front hit it enters
// the volume behind it (the BSDF's getVolume, else the object's own), on a
// back hit it leaves the object's medium when that is the innermost one.
void crossSurface(const LumoContext &rc, LumoContext &child);
// u and v completing n (unit) to a right-handed orthonormal frame. In line,
// as is cosineDirection: every GI sample takes both.
inline void hemisphereFrame(const Vector &n, Vector &u, Vector &v) {
  const Vector a = std::fabs(n.x) < 0.6f ? Vector(1.0f, 0.0f, 0.0f) : Vector(0.0f, 1.0f, 0.0f);
  u = normalize(crossf(a, n));
  v = crossf(n, u);
}
// One cosine-weighted GI ray of child about n (frame u, v, n) for the
// sample values s1 and the child's dimension 1, from rc's hit point: -1
// when the direction lies below the true surface ng (nothing traced),
// else what traceCurrentRay answered (the colour in child.rayResult).
// The child's BRDF-sample density is 2 cos(theta).
int traceCosineRay(LumoContext &rc, LumoContext &child, const Vector &u, const Vector &v, const Vector &n,
                   const Vector &ng, float s1);
// The cosine-weighted direction about n (frame u, v, n) of the sample values
// s1 and s2. The angle's sine and cosine in single precision, as the
// direction is: a float angle in [0, 2 pi) is within 2.4e-7 of the double's.
inline Vector cosineDirection(const Vector &u, const Vector &v, const Vector &n, float s1, float s2) {
  const float r = std::sqrt(s1), z = std::sqrt(std::max(0.0f, 1.0f - s1));
  const float phi = float(2.0 * 3.14159265358979323846 * double(s2));
  return u * (r * std::cos(phi)) + v * (r * std::sin(phi)) + n * z;
}
// The plug-ins of pm that answer EXT_LIGHT, in the manager's order.
void collectLights(PluginManager *pm, std::vector<LightInterface *> &out);
// Applies the medium v the ray travelled in to its result.
void applyVolume(LumoContext &rc, LumoVolume &v);
// Applies the medium the ray travelled in, if any, to its result. In line:
// every traced ray asks, and most travel in none (a context of the core's own
// type with no media list is in none; another type answers currentVolume
// its own way).
inline void applyMedium(LumoContext &rc) {
  if (!rc.media && typeid(rc) == typeid(LumoContext)) return;
  if (LumoVolume *v = rc.currentVolume()) applyVolume(rc, *v);
}

} // namespace shading
} // namespace LUtils
