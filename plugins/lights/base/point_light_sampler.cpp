// Point-light sampling: the cut-off test, the shadow-ray start, the two
// sampleIllumination entries with SoftPointShadowSampler, the pooled light
// sampler and the omnidirectional photon emission.
#include "plugins/lights/base/point_light_sampler.h"

#include <cmath>

#include "lumo/shading/brdf_sampler.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/lights/base/lumo_light.h"

namespace LumoTextures {

namespace {

// Computes a point light's direct light at a shading point by two routes, and emits its photons.
// In the first, sampleIlluminationCore applies the cut-off, fills a SoftPointShadowSampler and
// lets the DMC sampler call it; each sample traces its own shadow ray and evaluates the BRDF. In
// the second, PhotoPointLightSampler::sample has to run first, because it stores the attenuation,
// start and flags that sampleDMC and shadowFactor read. Both routes mix light and shadow colour in
// shadowedColor. The photon emitters draw their sample values, turn them into a direction and pass
// both to startPhoton.
double dotd(const Vector &a, const Vector &b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// The light after shadowing: lit parts in the light's colour, the rest in
// its shadow colour.
Color shadowedColor(const PhotoPointLight &l, const Color &lit, const Color &atten) {
  // With lit at 0.25, a light colour of 1 and a shadow colour of 0.2, the sum is 0.25 + 0.75 · 0.2
  // = 0.4 before attenuation.
  return (l.color * lit + oneMinusClamped(lit) * l.shadowColor) * atten;
}

} // namespace

// Shared checks.

bool PhotoPointLight::passesCutoff(const LumoContext &rc, const Color &a) const {
  const float i = (a.r * color.r + a.g * color.g + a.b * color.b) / 3.0f;
  // A black light is skipped even at threshold 0, since 0 >= 0 holds. The negated test lets a NaN
  // average pass, as its comparison is false.
  return !(cutoffThreshold >= i * lightCutoffFactor(sequenceOf(rc)));
}

Vector PhotoPointLight::shadowStart(const LumoContext &rc) const {
  const Vector p = lightShadePoint(rc);
  if (hitKindBits(rc) == 2) return p;
  return p + unbumpedNormal(rc) * shadowBias;
}

int PhotoPointLight::brdfFlags(const LumoContext &rc, int flags) const {
  if ((rc.rayFlags & LumoContext::flagGI) && giDropsSpecular(sequenceOf(rc))) flags &= ~brdfEvalSpecular;
  return flags;
}

bool PhotoPointLight::tracesShadows(const LumoContext &rc, int flags) const {
  return (renderShadowsOn(sequenceOf(rc)) && shadows) || (flags & brdfEvalShadows);
}

Vector PhotoPointLight::lightVectorAtOrigin(const LumoContext &rc) const {
  return transform.offs - lightShadePoint(rc);
}

// sampleIllumination.

Color PhotoPointLight::sampleIlluminationCore(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance,
                                              const Vector *frame) {
  if (!enabled || irradiance) return Color(0.0f);
  const Color a = getAttenuation(rc);
  if (!passesCutoff(rc, a)) return Color(0.0f);

  int s = shadowSubdivs;
  if (rc.samplingMode == LumoContext::samplingPrepass && !(rc.rayFlags & LumoContext::flagPrepassLightSamples)) s = 0;
  // A shadowSubdivs of 8 asks for 64 samples with soft shadows. Hard shadows, and a prepass
  // without its light-sample flag, pass a count of 0.
  const int n = softShadows ? s * s : 0;

  SoftPointShadowSampler sampler;
  sampler.start = shadowStart(rc);
  sampler.light = this;
  sampler.brdf = &brdf;
  sampler.atten = a;
  sampler.frame = frame;
  sampler.flags = shadeFlags;
  if (!areaSpeculars) {
    const Vector l = getLightVector(rc);
    const float len = l.length();
    // Below 1e-12 the vector stays undivided, so a light at the shading point causes no division
    // by zero.
    sampler.centreDir = len > 1e-12f ? l / len : l;
  }

  const Vector nb = bumpedNormalOf(rc);
  // Soft shadows ask for 2 here because each sample then also reads value 1 of the child context
  // for v.
  LumoContext *child = rc.newSpawnContext(softShadows ? 2 : 1, &color, LumoContext::flagShadow, &nb);
  Color result(0.0f);
  LUtils::DMCSampler *dmc = dmcSamplerOf(sequenceOf(rc));
  if (dmc && child) {
    dmc->sampleColor(result, &sampler, rc, child, n, uint32_t(samplerId));
  } else {
    // Without the core's sampler, or without a context to trace in (then
    // unshadowed), one sample at u = 0.
    sampler.sample(result, rc, child, 0.0f, 0);
  }
  // The child is released only now because every sample traces through this same context.
  if (child) child->releaseContext();
  return result;
}

Color PhotoPointLight::sampleIlluminationNoFrame(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) {
  return sampleIlluminationCore(rc, brdf, irradiance, nullptr);
}

Color PhotoPointLight::sampleIlluminationOmni(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) {
  if (!softShadows) return sampleIlluminationCore(rc, brdf, irradiance, nullptr);
  Vector frame[3];
  const Vector d = lightVectorAtOrigin(rc);
  const float len = d.length();
  // A light at the shading point has no direction: a zero frame.
  frame[2] = len > 0.0f ? d / len : Vector(0.0f, 0.0f, 0.0f);
  fixedVectorFrame(frame[2], frame[0], frame[1]);
  return sampleIlluminationCore(rc, brdf, irradiance, frame);
}

void SoftPointShadowSampler::sample(Color &out, LumoContext &rc, LumoContext *child, float u, int) {
  const PhotoPointLight &l = *light;
  float v = 0.0f;
  if (l.softShadows) {
    LUtils::DMCSampler *dmc = dmcSamplerOf(sequenceOf(rc));
    v = dmc && child ? dmc->getValue(*child, 1) : 0.0f;
  } else {
    // Hard shadows ignore the u they are given, so that samplePoint is asked for the same point, u
    // = v = 0, each time.
    u = 0.0f;
  }
  float t = 1.0f;
  const Vector d = light->samplePoint(rc, start, u, v, t, frame);
  const Vector m = l.bumpedBelowSurfaceCheck ? bumpedNormalOf(rc) : unbumpedNormal(rc);
  // d keeps its full length, so the threshold applies to distance times cosine. Passing the test
  // also means that d is not zero, which the divisions by len below depend on.
  if (dotd(d, m) < 1e-6) {
    out = Color(0.0f);
    return;
  }
  const float len = d.length();
  Color lit(1.0f, 1.0f, 1.0f);
  if (child && l.tracesShadows(rc, flags)) {
    Vector *dd = child->directionDifferentials();
    // The light's point stays fixed while the shading point moves, so the direction changes the
    // opposite way, scaled down by distance: a step of 0.1 at distance 10 gives −0.01.
    dd[0] = -rc.hitDiff[0] / len;
    dd[1] = -rc.hitDiff[1] / len;
    LUtils::LumoRay ray;
    ray.origin = start;
    ray.direction = d;
    // The ray direction is not normalised, so a segment end of t = 1 falls exactly on the sampled
    // point of the light.
    child->traceUnitRay(ray, 0.0, double(t), intersectionTag(rc));
    lit = oneMinusClamped(child->opacity);
  }
  Color lc = shadowedColor(l, lit, atten);
  Color uc = l.color * atten;
  // With areaSpeculars off, every sample is shaded from the one central direction, while its
  // shadow ray still goes to its own point of the light.
  const Vector dir = l.areaSpeculars ? d / len : centreDir;
  out = brdf->eval(rc, dir, lc, uc, 1e18f, l.brdfFlags(rc, flags));
}

void SoftPointShadowSampler::multResult(float k) { brdf->multiplyLight(k); }

// The pooled light sampler.

LumoContext *PhotoPointLightSampler::sample(LumoContext &rc, BRDFSampler &, int &samplerId, int &flagsInOut) {
  PhotoPointLight &l = *light;
  if (!l.enabled) return nullptr;
  atten = l.getAttenuation(rc);
  if (!l.passesCutoff(rc, atten)) return nullptr;
  const Vector nb = bumpedNormalOf(rc);
  // The enabled and cut-off tests come before the spawn, so a null return leaves no child context
  // behind. On success the child goes to the caller.
  LumoContext *child = rc.newSpawnContext(l.softShadows ? 2 : 1, &l.color, LumoContext::flagShadow, &nb);
  if (!child) return nullptr;
  start = l.shadowStart(rc);
  // The shadow bit comes from the caller alone and replaces the light's own, while the diffuse and
  // specular bits come from shadeFlags.
  const int m = l.brdfFlags(rc, (l.shadeFlags & ~brdfEvalShadows) | (flagsInOut & brdfEvalShadows));
  flags = m;
  flagsInOut = m;
  // The core traces no shadow rays for this light, while sampleDMC and
  // shadowFactor still see what was asked for.
  if (!l.shadows || !renderShadowsOn(sequenceOf(rc))) flagsInOut &= ~brdfEvalShadows;
  samplerId = l.samplerId;
  return child;
}

float PhotoPointLightSampler::sampleDMC(LumoContext &rc, LumoContext &child, float u) {
  const PhotoPointLight &l = *light;
  float t = 1.0f;
  const float v = l.softShadows ? getDMCParam(child, 1) : 0.0f;
  // No frame is passed on this route, even for lights that get one from sampleIlluminationOmni, so
  // samplePoint has to handle null with soft shadows on.
  const Vector d = light->samplePoint(rc, start, u, v, t, nullptr);
  // Always the unbumped normal here.
  if (dotd(d, unbumpedNormal(rc)) < 1e-6) return 0.0f;
  const float len = d.length();
  child.unitDirection = child.rawDirection = d / len;
  child.rayOrigin = start;
  child.lightVector = d;
  child.nearT = 0.0;
  child.farT = double(t);
  // A light without shadows still gives a sample: the core traces no ray
  // for it (the outgoing flags of sample lack bit 8) and shadowFactor
  // leaves it unshadowed. Answering 0 here would drop its light.
  return 1.0f;
}

void PhotoPointLightSampler::shadowFactor(LumoContext &child, LUtils::LightSampleRecord &out) {
  const PhotoPointLight &l = *light;
  Color lit(1.0f, 1.0f, 1.0f);
  if (l.tracesShadows(child, flags)) lit = oneMinusClamped(child.opacity);
  out.shadowed = shadowedColor(l, lit, atten);
  out.unshadowed = l.color * atten;
  out.density = 1e18f;
  out.flags = flags;
  // lightVector holds the unnormalised d of sampleDMC, so adding it to the ray origin gives back
  // the sampled point of the light. Storing a unit vector there would break this.
  out.point = child.rayOrigin + child.lightVector;
  out.normal = Vector(0.0f, 0.0f, 0.0f);
}

// Photons.

PhotoPointLight::PhotonSamples PhotoPointLight::drawPhotonSamples(LumoContext &rc) const {
  PhotonSamples s;
  s.u1 = rc.getDMCValue();
  s.u2 = rc.getDMCValue();
  if (motionBlurOn(sequenceOf(rc))) s.time = double(rc.getDMCValue());
  s.densities = (rc.rayFlags & LumoContext::flagEmissionDensities) != 0;
  return s;
}

void PhotoPointLight::startPhoton(LumoContext &rc, const PhotonSamples &s, const Vector &origin, const Vector &dir,
                                  const Color &power, float areaDensity, float directionDensity) const {
  LUtils::LumoRay ray;
  ray.origin = origin;
  ray.direction = dir;
  const Color white(1.0f, 1.0f, 1.0f);
  rc.startRay(0, 0, ray, 0, s.time, 0.0, 1e18, nullptr, &white);
  rc.photonPower = power;
  if (s.densities) {
    rc.emissionAreaDensity = areaDensity;
    rc.emissionDirectionDensity = directionDensity;
    rc.emissionNormal = Vector(0.0f, 0.0f, 0.0f);
  }
}

void PhotoPointLight::emitOmniPhoton(LumoContext &rc, float k) {
  const PhotonSamples s = drawPhotonSamples(rc);
  float area, direction;
  omniEmissionPdf(area, direction);
  // The factor is the solid angle over 2π, here 4π / 2π = 2, and matches the direction density
  // from omniEmissionPdf. The cone's 1 − cosHalf follows from its 2π(1 − cosHalf) in the same way,
  // so power and density have to change together.
  startPhoton(rc, s, transform.offs, uniformSphereDirection(s.u1, s.u2), color * (2.0f * k), area, direction);
}

void PhotoPointLight::emitConePhoton(LumoContext &rc, float k, float cosHalf) {
  const PhotonSamples s = drawPhotonSamples(rc);
  // A cosine linear in u1 spreads directions evenly over the cone's solid angle: u1 = 0 gives the
  // axis and u1 = 1 the rim. For cosHalf = 0.5 and u1 = 0.5, cosT is 0.75 and sinT about 0.66.
  const float cosT = (1.0f - s.u1) + s.u1 * cosHalf;
  const float ss = 1.0f - cosT * cosT;
  // Rounding can take cosT slightly above 1 near the axis; the test keeps the square root from
  // giving NaN.
  const float sinT = ss > 0.0f ? std::sqrt(ss) : 0.0f;
  const float phi = 2.0f * float(M_PI) * s.u2;
  const float cp = float(std::cos(double(phi))), sp = float(std::sin(double(phi)));
  const LUtils::Matrix &m = transform.m;
  const Vector dir = -(m.f[0] * (sinT * cp) + m.f[1] * (sinT * sp) + m.f[2] * cosT);
  float area, direction;
  coneEmissionPdf(cosHalf, area, direction);
  startPhoton(rc, s, transform.offs, dir, color * ((1.0f - cosHalf) * k), area, direction);
}

} // namespace LumoTextures
