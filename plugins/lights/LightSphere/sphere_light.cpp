// SphereLight: parameters, the cone samplers and their pool, densities and
// photons.
#include "plugins/lights/LightSphere/sphere_light.h"

#include <cmath>

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/sdk/render_threads.h"

namespace LumoTextures {

namespace {

constexpr float kSpherePi = 3.1415927f;

// Widens each float before multiplying, so that differences such as distance squared less radius
// squared keep their digits when the point is close to the sphere.
double dotd(const Vector &a, const Vector &b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

} // namespace

void SphereLight::params(LumoSDK::Params<SphereLight> p) {
  PhotoAreaLight::params(p, hasNoDecay);
  p.add("radius", &SphereLight::radius, 1.0f);
}

float SphereLight::getLightArea() { return 4.0f * kSpherePi * kSpherePi * radius * radius; }

// The bracket.

void SphereLight::renderBegin(LumoRenderer *renderer) {
  // The base starts first; the pool is then sized by the renderer's thread count.
  PhotoAreaLight::renderBegin(renderer);
  areaPool.begin(LUtils::renderThreadCount(renderer));
}

// The pooled samplers go, the per-thread lists stay for the render's next
// frame, as the base keeps its own.
void SphereLight::frameEnd(LumoRenderer *renderer) {
  PhotoAreaLight::frameEnd(renderer);
  areaPool.frameEnd();
}

void SphereLight::renderEnd(LumoRenderer *renderer) {
  PhotoAreaLight::renderEnd(renderer);
  areaPool.release();
}

// Densities and colour.

float SphereLight::getDirectionPdf(const Vector &o, const Vector &) {
  // One over 1 - cos of the cone's half-angle, the same scale as r.pdf in sampleLight, so the two
  // can be weighed against each other. Radius 1 at distance 2 gives q = 0.5, a = 0.134 and a
  // density of about 7.46. From inside the sphere q exceeds 1, the root clamps to 0 and the
  // density is 1.
  const float d = (centre - o).length();
  const float q = radius / d;
  const float a = 1.0f - std::sqrt(std::fmax(0.0f, 1.0f - q * q));
  return a > 1e-6f ? 1.0f / a : 1e18f;
}

void SphereLight::getLightColor(Color &out, const LumoContext &, Color &transparency) {
  out = color;
  transparency = Color(0.0f);
}

// Samples.

Color SphereLight::sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) {
  // The sampler is a local of this call, so this path takes nothing from areaPool.
  SphereSampler s;
  return sampleIlluminationWith(rc, brdf, irradiance, s);
}

float SphereSampler::prepare(LumoContext &rc, float &cut) {
  const SphereLight &l = *static_cast<SphereLight *>(light);
  finite = 1;
  c = l.centre;
  const Vector v = c - lightShadePoint(rc);
  const double e = dotd(v, v);
  const double r = l.radius;
  // Inside the sphere e - r * r is negative and clamps to 0, which widens the cone to a hemisphere
  // round w.
  cosMax = std::sqrt(std::fmax(0.0, e - r * r) / e);
  g = float(std::sqrt(e));
  w = v / g;
  fixedVectorFrame(w, t, s);
  // The cone is complete by now, so sampleLight works on either path; without decay cut keeps the
  // caller's value.
  if (l.noDecay) return 1.0f;
  // The cone's solid angle over pi: 0.268 for radius 1 at distance 2, and 2 from inside.
  const float k = float(2.0 * (1.0 - cosMax));
  cut = k;
  return k;
}

bool SphereSampler::sampleLight(LumoContext &rc, float u, float v, AreaLightSample &r) {
  const SphereLight &l = *static_cast<SphereLight *>(light);
  // A cosine uniform between cosMax and 1 spreads directions evenly over the cone's solid angle: u
  // = 0 is the rim, u = 1 the axis.
  const float cosA = float(cosMax + (1.0 - cosMax) * double(u));
  const float sinA = std::sqrt(std::fmax(0.0f, 1.0f - cosA * cosA));
  const float psi = 2.0f * kSpherePi * v;
  const Vector d = w * cosA + (t * std::cos(psi) + s * std::sin(psi)) * sinA;
  r.dir = d;
  r.cosine = dotf(d, unbumpedNormal(rc));
  // A shading point exactly at the centre makes cosMax 0/0, and the NaN reaches this cosine; the
  // sample is dropped here.
  if (!std::isfinite(r.cosine)) return false;
  if (l.bumpedBelowSurfaceCheck) {
    // With this check on, the bumped normal alone decides, while r.cosine still holds the unbumped
    // one.
    if (dotd(d, bumpedNormalOf(rc)) < 1e-6) return false;
  } else if (r.cosine < 1e-6f) {
    return false;
  }
  // The near intersection with the sphere; from inside, or along a grazing
  // direction, the distance to the centre.
  const Vector q = start - c;
  const double rr = l.radius;
  const double k = dotd(q, q) - rr * rr;
  double dist = g;
  if (k >= 0.0) {
    // Smaller root of the ray and sphere quadratic. Heading straight at a unit sphere from
    // distance 2: k = 3, b = -2, a = 1, disc = 1, so dist = 1.
    const double b = dotd(d, q), a = dotd(d, d);
    const double disc = b * b - k * a;
    if (disc >= 1e-6) dist = (-b - std::sqrt(disc)) / a;
  }
  r.toLight = d * float(dist);
  r.color = l.color;
  // The limit keeps a very narrow cone from dividing by zero, and matches the 1e-6 in
  // getDirectionPdf.
  r.pdf = cosMax < 0.999999 ? float(1.0 / (1.0 - cosMax)) : 1e18f;
  r.lightPoint = start + r.toLight;
  r.lightNormal = (r.lightPoint - c) / l.radius;
  return true;
}

// Photons.

int SphereLight::getNumPhotons() { return radius * radius > 1e-12f ? PhotoAreaLight::getNumPhotons() : 0; }

int SphereLight::getNumCausticPhotons() {
  return radius * radius > 1e-12f ? PhotoAreaLight::getNumCausticPhotons() : 0;
}

void SphereLight::emitPhoton(LumoContext &rc, float scale) {
  const float u1 = rc.getRandom(), u2 = rc.getRandom();
  // A uniform cosT gives points uniform over the sphere's area.
  const float cosT = 1.0f - 2.0f * u1, sinT = std::sqrt(std::fmax(0.0f, 1.0f - cosT * cosT));
  const float phi = 2.0f * kSpherePi * u2;
  const Vector n(std::cos(phi) * sinT, std::sin(phi) * sinT, cosT);
  const Vector p = centre + n * radius;
  const float r1 = rc.getRandom(), r2 = rc.getRandom();
  // The fifth random number is drawn only with motion blur on; otherwise a photon uses four.
  const double time = motionBlurOn(sequenceOf(rc)) ? double(rc.getRandom()) : 0.0;
  Vector t, s;
  fixedVectorFrame(n, t, s);
  // The square root of r1 makes directions cosine-distributed about n.
  const float cosA = std::sqrt(r1), sinA = std::sqrt(1.0f - r1), psi = 2.0f * kSpherePi * r2;
  LUtils::LumoRay ray;
  ray.origin = p;
  ray.direction = n * cosA + (t * std::cos(psi) + s * std::sin(psi)) * sinA;
  const Color white(1.0f, 1.0f, 1.0f);
  rc.startRay(0, 0, ray, 0, time, 0.0, 1e18, nullptr, &white);
  // The factor 2r² is the inverse of emissionAreaDensity below, so the two must change together,
  // along with getEmissionPdf.
  rc.photonPower = color * (scale * 2.0f * radius * radius);
  markSampling(rc, 1);
  if (rc.rayFlags & LumoContext::flagEmissionDensities) {
    rc.emissionNormal = n;
    rc.emissionAreaDensity = 1.0f / (2.0f * radius * radius);
    rc.emissionDirectionDensity = 2.0f * cosA;
  }
}

// The direction density is the cosine emitter's 2 cos α, the one the
// photons carry; cos α alone would weigh every path through the light half.
void SphereLight::getEmissionPdf(LumoContext &rc, float &areaDensity, float &directionDensity) {
  areaDensity = 1.0f / (2.0f * radius * radius);
  // The normal is taken from the hit point's offset from the centre, so it is the true sphere's
  // and not a flat triangle's. A ray arriving from outside runs against it, hence the minus sign:
  // a head-on hit gives 2.
  Vector m = rc.hitPoint - centre;
  const float len = m.length();
  if (len > 0.0f) m = m / len;
  directionDensity = -2.0f * dotf(m, rc.unitDirection);
}

} // namespace LumoTextures
