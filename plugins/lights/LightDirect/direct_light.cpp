// DirectLight: parameters, the beam and plane tests, the shadow targets and
// the beam's photons.
#include "plugins/lights/LightDirect/direct_light.h"

#include <cmath>

#include "plugins/lights/base/light_context.h"

namespace LumoTextures {

namespace {

// Below this a beam counts as unbounded for shadow rays, area and photons.
constexpr float kNoBeam = 1e-6f;
constexpr float kDirectPi = 3.1415927f;

} // namespace

void DirectLight::params(LumoSDK::Params<DirectLight> p) {
  PhotoPointLight::params(p);
  p.add("beamRadius", &DirectLight::beamRadius, 0.0f, "0.0 if the light has no beam radius");
}

bool DirectLight::hasBeam() const { return beamRadius >= kNoBeam; }

float DirectLight::areaDensity() const { return hasBeam() ? 1.0f / (kDirectPi * beamRadius * beamRadius) : 1e18f; }

float DirectLight::getLightArea() { return hasBeam() ? beamRadius * beamRadius * 9.869605f : 1.0f; }

// Prepares what the other methods read: the squared radius for the beam test and the unit z axis.
// Light travels against direction, along the light's -z. A zero axis is kept as it is to avoid
// dividing by zero.
void DirectLight::frameBegin(LumoRenderer *renderer) {
  pointFrameSetup(renderer);
  beamRadius2 = beamRadius * beamRadius;
  const Vector &z = transform.m.f[2];
  const float len = z.length();
  direction = len > 0.0f ? z / len : z;
}

Color DirectLight::getAttenuation(const LumoContext &rc) {
  const Vector q = invTransform * lightShadePoint(rc);
  // In light space the lit side has z of 0 or less, and the beam is a cylinder around z. With
  // radius 2, a point at x = 1, y = 1 is lit (2 against 4), one at x = 2, y = 1 is not (5).
  if (q.z > 0.0f) return Color(0.0f);
  if (beamRadius2 > 0.0f && beamRadius2 < q.x * q.x + q.y * q.y) return Color(0.0f);
  return Color(1.0f, 1.0f, 1.0f);
}

Vector DirectLight::samplePoint(const LumoContext &, const Vector &start, float u, float v, float &range,
                                const Vector *) {
  range = hasBeam() ? 1.0f : 1e18f;
  const Vector q = invTransform * start;
  if (q.z > 0.0f) return Vector(0.0f, 0.0f, 0.0f);
  // The target is the point of the light's plane straight across from start, moved within a disk
  // of shadowRadius. The square root spreads samples evenly over the disk's area.
  const float rho = std::sqrt(u) * shadowRadius, psi = 2.0f * kDirectPi * v;
  const float qx = q.x + rho * std::cos(psi), qy = q.y + rho * std::sin(psi);
  return transform.offs + transform.m.f[0] * qx + transform.m.f[1] * qy - start;
}

// Without a beam there is no bounded disk to start photons from, so none are asked for.
int DirectLight::getNumPhotons() { return hasBeam() ? PhotoPointLight::getNumPhotons() : 0; }

int DirectLight::getNumCausticPhotons() { return hasBeam() ? PhotoPointLight::getNumCausticPhotons() : 0; }

void DirectLight::emitPhoton(LumoContext &rc, float scale) {
  const PhotonSamples s = drawPhotonSamples(rc);
  // u1 = 0.25 gives half the radius, which encloses a quarter of the disk, so starting points are
  // even by area and match areaDensity.
  const float rho = std::sqrt(s.u1) * beamRadius, phi = 2.0f * kDirectPi * s.u2;
  const Vector origin =
      transform.offs + transform.m.f[0] * (rho * std::cos(phi)) + transform.m.f[1] * (rho * std::sin(phi));
  const Color power = color * (beamRadius2 * 0.5f * 1.4142135f * scale);
  startPhoton(rc, s, origin, -direction, power, areaDensity(), 1.0f);
}

void DirectLight::getEmissionPdf(LumoContext &rc, float &area, float &dir) {
  area = areaDensity();
  const Vector d = rc.unitDirection - direction;
  // For unit vectors this accepts a deviation of about 0.001 radians.
  dir = dotf(d, d) < 1e-6f ? 1.0f : 1e18f;
}

} // namespace LumoTextures
