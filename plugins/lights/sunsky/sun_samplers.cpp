// Sampling the sun's disc: directions uniform over its cap, the shadow ray
// along each one, and the densities and flags the BRDF sees.
#include "plugins/lights/sunsky/sun_samplers.h"

#include <cmath>

#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"

namespace LumoTextures {

namespace {

// A shadow ray to the sun has no end in the scene.
constexpr double sunShadowReach = 1e18;

// Both samplers tint through this function, so a partly transparent blocker dims the sun equally
// on either route.
Color shadowedSunColor(const Color &c, const Color &opacity) { return oneMinusClamped(opacity) * c; }

} // namespace

Vector sunDiscDirection(const SunSkyModel &m, float u, float v) {
  const float cosA = m.cosSunRadius;
  // u = 0 is the rim and u = 1 the centre: with a rim cosine of 0.99, u = 0.5 gives 0.995. For a
  // fixed v, u = 0 therefore lands on the edge of the disc, not on the sun's axis.
  const float cosT = cosA + (1.0f - cosA) * u;
  const float s2 = 1.0f - cosT * cosT;
  // Rounding can push cosT past 1; the guard then yields the axis instead of a NaN.
  const float sinT = s2 > 0.0f ? std::sqrt(s2) : 0.0f;
  const float phi = 2.0f * float(M_PI) * v;
  const LUtils::Matrix &f = m.frame.m;
  return f.f[0] * (std::cos(phi) * sinT) + f.f[1] * (std::sin(phi) * sinT) + f.f[2] * cosT;
}

bool sunBelowHorizon(const SunSkyModel &m, const Vector &n) {
  const float c = m.cosSunRadius;
  const float s2 = 1.0f - c * c;
  // The upper rim stands one angular radius above the centre, so the limit is minus the sine of
  // that radius. At the default size this is about -0.0047, a centre some 0.27 degrees under the
  // horizon.
  return dotf(n, m.frame.m.f[2]) < -(s2 > 0.0f ? std::sqrt(s2) : 0.0f);
}

float sunDiscDensity(const SunSkyModel &m) {
  // The cap covers 2π (1 - cos), so 2π over that area leaves 1 / (1 - cos), about 92,000 at the
  // default size.
  return m.cosSunRadius < sunPointCosine ? 1.0f / (1.0f - m.cosSunRadius) : 1e18f;
}

float sunLightDensity(const SunSkyModel &m, const LumoContext &rc) {
  // These are the two conditions under which skyColor omits the disc. Keep them in step, because
  // the BRDF's own samples cannot find the sun there and the light sample has to carry all of it.
  if (m.params.invisible || (rc.rayFlags & LumoContext::flagGI)) return 1e18f;
  return sunDiscDensity(m);
}

int sunShadeFlags(const LumoContext &rc) {
  if ((rc.rayFlags & LumoContext::flagGI) && giDropsSpecular(sequenceOf(rc))) return LUtils::brdfEvalDiffuse;
  return LUtils::brdfEvalDiffuse | LUtils::brdfEvalSpecular;
}

int sunSampleSubdivs(const SunSkyModel &m, const LumoContext &rc) {
  if (m.cosSunRadius > sunPointCosine) return 0;
  if (rc.samplingMode == LumoContext::samplingPrepass && !(rc.rayFlags & LumoContext::flagPrepassLightSamples))
    return 0;
  return m.params.shadowSubdivs;
}

Vector sunShadowStart(const SunSkyModel &m, const LumoContext &rc) {
  const Vector p = lightShadePoint(rc);
  if (m.params.shadowBias == 0.0f || hitKindBits(rc) == 2) return p;
  return p + unbumpedNormal(rc) * m.params.shadowBias;
}

LumoContext *newSunSampleContext(const SunSkyModel &m, LumoContext &rc, BRDFSampler &brdf, const Color &light) {
  Color lightMult = light;
  const Color weight = brdf.getLightMult(lightMult);
  const Vector d = m.frame.m.f[2];
  LumoContext *child = rc.newSampleContext(2, weight, LumoContext::flagShadow, &d);
  if (child) {
    Vector *dd = child->directionDifferentials();
    dd[0] = dd[1] = Vector(0.0f, 0.0f, 0.0f);
  }
  return child;
}

// SunSampler.

void SunSampler::sample(Color &out, LumoContext &rc, LumoContext *child, float u, int) {
  LUtils::DMCSampler *dmc = dmcSamplerOf(sequenceOf(rc));
  // The second sample dimension is drawn from the child context, so without one v stays 0.
  const float v = dmc && child ? dmc->getNext(*child, 1) : 0.0f;
  const Vector l = sunDiscDirection(*model, u, v);
  // sunBelowHorizon rejects only a disc that has wholly set. A partly set one still yields
  // directions under the surface, which give black and trace no ray.
  if (dotf(l, unbumpedNormal(rc)) < 1e-6f) {
    out = Color(0.0f);
    return;
  }
  Color lit = color;
  if (shadows && child) {
    LUtils::LumoRay ray;
    ray.origin = start;
    ray.direction = l;
    child->traceUnitRay(ray, 0.0, sunShadowReach, intersectionTag(rc));
    lit = shadowedSunColor(color, child->opacity);
  }
  Color unlit = color;
  out = brdf->eval(rc, l, lit, unlit, density, flags);
}

void SunSampler::multResult(float k) { brdf->multiplyLight(k); }

// SunLightSampler.

int SunLightSampler::getSubdivs(const LumoContext &, BRDFSampler &) { return model->params.shadowSubdivs; }

// Null means no light sample, either because the disc has set or because no context could be had;
// start and flags are then left from the previous point.
LumoContext *SunLightSampler::sample(LumoContext &rc, BRDFSampler &brdf, int &samplerId, int &flagsInOut) {
  const SunSkyModel &m = *model;
  if (sunBelowHorizon(m, unbumpedNormal(rc))) return nullptr;
  LumoContext *child = newSunSampleContext(m, rc, brdf, sunSampleColor(m));
  if (!child) return nullptr;
  start = sunShadowStart(m, rc);
  flags = sunShadeFlags(rc);
  // The core traces a light sample's shadow ray only when asked to; without
  // it shadowFactor would read an unblocked ray for every sample.
  const bool traced = (shadows && renderShadowsOn(sequenceOf(rc))) || (flagsInOut & LUtils::brdfEvalShadows);
  // The caller's bits are replaced, not merged. The member flags stays without the shadow bit, and
  // shadowFactor later reports it in that form.
  flagsInOut = flags | (traced ? LUtils::brdfEvalShadows : 0);
  samplerId = int(sunSamplerId);
  return child;
}

// Returns 1 when the child holds a ray to trace and 0 when the direction lies under the surface,
// in which case the child's ray fields are untouched.
float SunLightSampler::sampleDMC(LumoContext &rc, LumoContext &child, float u) {
  const float v = getDMCParam(child, 1);
  const Vector l = sunDiscDirection(*model, u, v);
  if (dotf(l, unbumpedNormal(rc)) < 1e-6f) return 0.0f;
  child.unitDirection = child.rawDirection = l;
  child.rayOrigin = start;
  child.lightVector = l;
  child.nearT = 0.0;
  child.farT = sunShadowReach;
  return 1.0f;
}

// Reads the opacity left in the child, so it has to follow the tracing of the ray that sampleDMC
// set up.
void SunLightSampler::shadowFactor(LumoContext &child, LUtils::LightSampleRecord &out) {
  const Color c = sunSampleColor(*model);
  out.shadowed = shadowedSunColor(c, child.opacity);
  out.unshadowed = c;
  out.density = sunDiscDensity(*model);
  out.flags = flags;
}

} // namespace LumoTextures
