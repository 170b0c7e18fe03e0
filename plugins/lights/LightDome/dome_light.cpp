// DomeLight: parameters, the direction mapping, presampling, densities, the
// area samplers and photons.
#include "plugins/lights/LightDome/dome_light.h"

#include <algorithm>
#include <cmath>

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/LightDome/dome_tex_sampler.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "utils/params/texture_interfaces.h"
#include "plugins/sdk/render_threads.h"

namespace LumoTextures {

namespace {

// Turns pairs of numbers in 0 to 1 into directions on the dome and back, and weighs light samples
// and photons by one factor f. presampleTexture builds the importance map through directionOf;
// sampleLight and emitPhoton then draw from it, while getDirectionPdf and getEmissionPdf go back
// through coordinatesOf to look up the same map. f starts at baseWeight, is scaled by the map,
// multiplies the colour and is inverted for the density, so a change to it must reach all four
// methods.
constexpr float kDomePi = 3.1415927f;

// A weight of 0.5 gives 2. Zero, tiny, negative and NaN weights fail the comparison and give the
// finite 1e18 instead of a division by zero.
float inverseOrInfinite(float f) { return f > 1e-12f ? 1.0f / f : 1e18f; }

} // namespace

// The defaults repeat the member initialisers in dome_light.h, so change both together.
void DomeLight::params(LumoSDK::Params<DomeLight> p) {
  PhotoAreaLight::params(p, 0);
  using L = DomeLight;
  p.add("dome_tex", &L::domeTex);
  p.add("use_dome_tex", &L::useDomeTex, false);
  p.add("tex_resolution", &L::texResolution, 512);
  p.add("dome_targetRadius", &L::targetRadius, 100.0f);
  p.add("dome_emitRadius", &L::emitRadius, 150.0f);
  p.add("dome_spherical", &L::domeSpherical, false);
  p.add("tex_adaptive", &L::texAdaptive, 1.0f);
}

// The mapping.

Vector DomeLight::directionOf(float a, float b) const {
  // Uniform a gives uniform cos θ and so equal solid angles: on the sphere a = 0.75 gives cos θ =
  // 0.5 and sin θ ≈ 0.866.
  const float cosT = domeSpherical ? 2.0f * a - 1.0f : a;
  const float sinT = std::sqrt(std::fmax(0.0f, 1.0f - cosT * cosT));
  const float phi = 2.0f * kDomePi * b;
  const Vector &x = transform.m.f[0], &y = transform.m.f[1], &z = transform.m.f[2];
  return x * (std::cos(phi) * sinT) + y * (std::sin(phi) * sinT) + z * cosT;
}

void DomeLight::coordinatesOf(const Vector &d, float &a, float &b) const {
  // The inverse of directionOf. Normalising drops any scale in the transform; a zero vector is
  // left as it is rather than divided by 0.
  Vector l = invTransform.m * d;
  const float len = l.length();
  if (len > 0.0f) l = l / len;
  b = float(std::atan2(l.y, l.x) / kDomePi * 0.5f);
  // atan2 gives −0.5 to 0.5 of a turn, and negative turns move up by one: local (0, −1, 0) gives
  // −0.25, then b = 0.75.
  if (b < 0.0f) b += 1.0f;
  a = domeSpherical ? std::min(1.0f, std::max(0.0f, l.z * 0.5f + 0.5f)) : l.z;
}

// The bracket.

void DomeLight::presampleTexture(LumoRenderer *renderer) {
  presampler.resolution = texResolution;
  presampler.texture = domeTex;
  presampler.use = useDomeTex;
  presampler.adaptivity = texAdaptive;
  if (!useDomeTex || !domeTex) {
    // With the texture pointer null, textured() is false even if a map from an earlier build
    // remains, so every method falls back to the constant colour.
    presampler.texture = nullptr;
    return;
  }
  DomeTexSampler cells(*this, domeTex, renderer, LUtils::renderThreadCount(renderer));
  presampler.build(renderer, color, cells, 1.0f);
}

void DomeLight::renderBegin(LumoRenderer *renderer) {
  PhotoAreaLight::renderBegin(renderer);
  presampler.restart();
  // The sampler pool is sized by the render's thread count here, before newAreaSampler draws on
  // it; renderEnd releases it.
  areaPool.begin(LUtils::renderThreadCount(renderer));
}

void DomeLight::frameEnd(LumoRenderer *renderer) {
  PhotoAreaLight::frameEnd(renderer);
  areaPool.frameEnd();
}

void DomeLight::renderEnd(LumoRenderer *renderer) {
  PhotoAreaLight::renderEnd(renderer);
  presampler.clear();
  areaPool.release();
}

// Densities and colour.

float DomeLight::getDirectionPdf(const Vector &, const Vector &d) {
  // Must give the density sampleLight stores in r.pdf for the same direction, so it forms f from
  // the same two factors.
  float f = baseWeight();
  if (textured()) {
    float a, b;
    coordinatesOf(d, a, b);
    f *= presampler.map.lookup(a, b);
  }
  return inverseOrInfinite(f);
}

void DomeLight::getLightColor(Color &out, const LumoContext &rc, Color &transparency) {
  transparency = Color(0.0f);
  // The texture replaces the light's colour rather than tinting it, and only the texture is scaled
  // by intensityMult here.
  out = textured() ? presampler.texture->getTexColor(rc).color * intensityMult : color;
}

// Samples.

Color DomeLight::sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) {
  // This sampler lives on the stack for one call; the ones newAreaSampler hands out come from
  // areaPool.
  DomeSampler s;
  return sampleIlluminationWith(rc, brdf, irradiance, s);
}

float DomeSampler::prepare(LumoContext &, float &c) {
  c = 2.0f;
  return 2.0f;
}

bool DomeSampler::sampleLight(LumoContext &rc, float u, float v, AreaLightSample &r) {
  const DomeLight &l = *static_cast<DomeLight *>(light);
  float f = l.baseWeight(), a = u, b = v;
  Color c = l.color;
  if (l.textured()) {
    // A NaN adaptivity samples the map.
    if (!(l.presampler.adaptivity == 0.0f)) {
      const BmpTree::Sample s = l.presampler.map.sample(u, v);
      a = s.u;
      b = s.v;
      f *= s.inverseDensity;
      c = s.color;
    } else {
      // At adaptivity 0 the direction stays uniform: the map supplies only the colour and f keeps
      // its base weight.
      l.presampler.map.lookup(a, b, &c);
    }
    c *= l.intensityMult;
  }
  const Vector d = normalize(l.directionOf(a, b));
  r.toLight = r.dir = d;
  r.cosine = dotf(d, unbumpedNormal(rc));
  // A NaN cosine would pass the "less than" test below and let a broken sample through.
  if (!std::isfinite(r.cosine)) return false;
  if (l.bumpedBelowSurfaceCheck) {
    const Vector nb = bumpedNormalOf(rc);
    if (double(d.x) * nb.x + double(d.y) * nb.y + double(d.z) * nb.z < 1e-6) return false;
  } else if (r.cosine < 1e-6f) {
    return false;
  }
  // On a sphere with an inverse density of 0.25, f is 0.5: the colour is halved and the pdf is 2.
  r.color = c * f;
  r.pdf = inverseOrInfinite(f);
  // Stands in for infinity, yet its square, 1e36, still fits a float.
  r.lightPoint = d * 1e18f;
  r.lightNormal = -d;
  return true;
}

// Photons.

void DomeLight::emitPhoton(LumoContext &rc, float scale) {
  float a = rc.getRandom(), b = rc.getRandom();
  float f = baseWeight();
  Color c = color;
  if (textured()) {
    const BmpTree::Sample s = presampler.map.sample(a, b);
    a = s.u;
    b = s.v;
    f *= s.inverseDensity;
    c = s.color * intensityMult;
  }
  // The weight applies to a constant dome too: a sphere's photons otherwise
  // carried half the power of a uniform texture's.
  c *= f;
  const Vector d = directionOf(a, b);
  Vector t, s;
  fixedVectorFrame(d, t, s);
  const float r1 = rc.getRandom(), r2 = rc.getRandom();
  // Drawn only with motion blur on, so a photon uses five random numbers then and four otherwise.
  const double time = motionBlurOn(sequenceOf(rc)) ? double(rc.getRandom()) : 0.0;
  // The square root spreads origins evenly over the disc: r1 = 0.25 lands at half the radius,
  // which encloses a quarter of the area.
  const float rho = std::sqrt(r1), psi = 2.0f * kDomePi * r2;
  const Vector offset = (t * std::cos(psi) + s * std::sin(psi)) * (rho * targetRadius);
  LUtils::LumoRay ray;
  ray.origin = centre + offset + d * emitRadius;
  ray.direction = -d;
  const Color white(1.0f, 1.0f, 1.0f);
  rc.startRay(0, 0, ray, 0, time, 0.0, 1e18, nullptr, &white);
  // The squared radius here cancels the area density below; at the default 100 they are 10000 and
  // 0.0001. Both leave out π.
  rc.photonPower = c * (scale * targetRadius * targetRadius);
  markSampling(rc, 1);
  if (rc.rayFlags & LumoContext::flagEmissionDensities) {
    rc.emissionDirectionDensity = inverseOrInfinite(f);
    rc.emissionNormal = -d;
    rc.emissionAreaDensity = 1.0f / (targetRadius * targetRadius);
  }
}

void DomeLight::getEmissionPdf(LumoContext &rc, float &areaDensity, float &directionDensity) {
  // Both densities stay 0 for a ray that emitPhoton's disc or hemisphere could not produce.
  areaDensity = directionDensity = 0.0f;
  const Vector d = rc.unitDirection;
  Vector t, s;
  fixedVectorFrame(d, t, s);
  const Vector p = rc.rayOrigin - centre;
  const float pt = dotf(t, p), ps = dotf(s, p);
  // Measures the distance from the axis through the centre along d; the position along that axis
  // does not matter.
  if (pt * pt + ps * ps > targetRadius * targetRadius) return;
  if (!domeSpherical && (invTransform.m * d).z < 0.0f) return;
  float f = baseWeight();
  if (textured()) {
    float a, b;
    coordinatesOf(d, a, b);
    f *= presampler.map.lookup(a, b);
  }
  areaDensity = 1.0f / (targetRadius * targetRadius);
  directionDensity = inverseOrInfinite(f);
}

} // namespace LumoTextures
