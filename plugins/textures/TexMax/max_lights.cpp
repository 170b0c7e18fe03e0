// The MaxTex lights: parameter tables, projector part, attenuation and
// soft-shadow shapes, the beams and their photons.
#include "plugins/textures/TexMax/max_lights.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/lights/base/light_math.h"

namespace LumoTextures {

namespace {

Vector shadePoint(const LumoContext &rc) { return rc.hitPoint; }

// A zero vector comes back unchanged instead of turning into NaN.
Vector unitOrSelf(const Vector &v) {
  const float len = v.length();
  return len > 0.0f ? v / len : v;
}

} // namespace

// Parameter tables.

void ProjectorLight::params(LumoSDK::Params<ProjectorLight> p) {
  PhotoPointLight::params(p);
  p.add("projector_map", &ProjectorLight::projectorMap);
}

void AttenLight::params(LumoSDK::Params<AttenLight> p) {
  ProjectorLight::params(p);
  // These entries are registered against the nested falloff struct, which distAtten then takes
  // whole.
  LumoSDK::Params<DistanceFalloff> f = p.in(&AttenLight::falloff);
  f.add("decay_type", &DistanceFalloff::decayType, 0, "Decay type (0 - no decay, 1 - linear, 2 - square)");
  f.add("decay_start", &DistanceFalloff::decayStart, 1.0f);
  f.add("near_attenuation", &DistanceFalloff::nearAtten, false, "true to use near attenuation");
  f.add("near_attenuation_start", &DistanceFalloff::nearStart, 0.0f, "Near attenuation start");
  f.add("near_attenuation_end", &DistanceFalloff::nearEnd, 0.0f, "Near attenuation end");
  f.add("far_attenuation", &DistanceFalloff::farAtten, false, "true to use far attenuation");
  f.add("far_attenuation_start", &DistanceFalloff::farStart, 0.0f, "far attenuation start");
  f.add("far_attenuation_end", &DistanceFalloff::farEnd, 0.0f, "far attenuation end");
  // The box's x size is the inherited shadowRadius, its y and z sizes the two radii below. At
  // their defaults of 0 the box has no area, so shape 0 samples the sphere until one of them is
  // set.
  p.add("shadowShape", &AttenLight::shadowShape, 0, "Shape for soft shadows (0 - box, 1 - sphere)");
  p.add("shadowRadius1", &AttenLight::shadowRadius1, 0.0f, "V-size for box shadows");
  p.add("shadowRadius2", &AttenLight::shadowRadius2, 0.0f, "W-size for box shadows");
}

template <int N> void ShapedLight<N>::params(LumoSDK::Params<ShapedLight> p) {
  AttenLight::params(p);
  p.add("fallsize", &ShapedLight::fallsize, 1.0f, "The entire spot cone, in radians");
  p.add("hotspot", &ShapedLight::hotspot, 0.0f, "The hotspot");
  p.add("shape_type", &ShapedLight::shapeType, 0, "The shape of the beam (0 - circular, 1 - rectangular)");
  p.add("rect_aspect", &ShapedLight::rectAspect, 1.0f, "Aspect for the rectangle shape");
  p.add("overshoot", &ShapedLight::overshoot, false, "true if the light is not limited in the beam");
}

// ProjectorLight.

PluginInterface *ProjectorLight::newInterface(uint64_t id) {
  // The cast selects the UVWGenInterface part of the object, which a caller asking for this id
  // expects; the base class answers the other ids.
  if (id == LUtils::EXT_UVWGEN) return static_cast<UVWGenInterface *>(this);
  return PhotoPointLight::newInterface(id);
}

// The offset of the projector transform is the uvw itself; the derivatives are worked out and
// dropped.
Vector ProjectorLight::getUVW(const LumoContext &rc, bool &valid) { return getProjectorTransform(rc, valid).offs; }

Transform ProjectorLight::getUVWTransform(const LumoContext &rc, bool &valid) {
  return getProjectorTransform(rc, valid);
}

Color ProjectorLight::projectorColor(const LumoContext &rc) const {
  if (!projectorMap) return Color(1.0f, 1.0f, 1.0f);
  return projectorMap->getTexColor(rc).color;
}

// AttenLight.

void AttenLight::attenFrameSetup(LumoRenderer *renderer) {
  pointFrameSetup(renderer);
  // Cleared each frame so that a light switched to the sphere does not go on using the tables of
  // an earlier box.
  boxUsable = false;
  if (shadowShape == 0)
    boxUsable = boxFaceWeights(Vector(shadowRadius, shadowRadius1, shadowRadius2), faceWeight, faceCumul);
}

void AttenLight::frameBegin(LumoRenderer *renderer) { attenFrameSetup(renderer); }

Vector AttenLight::spherePoint(const Vector &centre, float u, float v) const {
  // A uniform z together with a uniform angle spreads the points evenly over the sphere's surface:
  // u = 0.5, v = 0.25 gives centre + (0, shadowRadius, 0). The offset is added without the light's
  // matrix, unlike a box point. The test on rr keeps a u slightly outside [0, 1] from reaching the
  // square root.
  const float z = 2.0f * u - 1.0f;
  const float rr = 1.0f - z * z;
  const float r = rr > 0.0f ? std::sqrt(rr) : 0.0f;
  const float phi = 2.0f * float(M_PI) * v;
  return centre + Vector(r * std::cos(phi), r * std::sin(phi), z) * shadowRadius;
}

Vector AttenLight::shapePoint(const Vector &start, float u, float v) const {
  if (!softShadows) return transform.offs - start;
  if (usesBox()) {
    float s = 0.0f;
    // u chooses the face and the place along its first edge, v the place along the second. The
    // result is in light space, so the box turns and scales with the light's transform.
    const int face = chooseBoxFace(faceWeight, faceCumul, u, s);
    const Vector l = boxPoint(face, s, v, Vector(shadowRadius, shadowRadius1, shadowRadius2));
    return transform.m * l + transform.offs - start;
  }
  return spherePoint(transform.offs, u, v) - start;
}

// ShapedLight.

template <int N> void ShapedLight<N>::shapedFrameSetup(LumoRenderer *renderer) {
  attenFrameSetup(renderer);
  // An aspect that is not above 0 has no rectangle: the beam stays square.
  const bool aspect = shapeType == 1 && rectAspect > 0.0f;
  if (N == 0) {
    // Must come after attenFrameSetup, which still needs the whole angles. The members are
    // overwritten, so each call relies on them holding whole angles again.
    fallsize *= 0.5f;
    hotspot *= 0.5f;
    const float tau = std::tan(fallsize);
    // The aspect keeps the product of the two half sizes: a tangent of 0.5 with aspect 4 gives 1
    // by 0.25, still 0.25 in all.
    beamU = aspect ? tau * std::sqrt(rectAspect) : tau;
    beamV = aspect ? beamU / rectAspect : tau;
  } else {
    beamU = fallsize;
    // The parallel beam keeps its width and only the height changes: fallsize 10 with aspect 4
    // gives 10 by 2.5.
    beamV = aspect ? fallsize / rectAspect : fallsize;
  }
}

// The header declares both instantiations extern and the member bodies are defined here, so these
// lines supply them. Another N would need a line in both places.
template class ShapedLight<0>;
template class ShapedLight<1>;

// OmniLightMax.

Vector OmniLightMax::samplePoint(const LumoContext &, const Vector &start, float u, float v, float &range,
                                 const Vector *) {
  range = 1.0f;
  return shapePoint(start, u, v);
}

Color OmniLightMax::getAttenuation(const LumoContext &rc) {
  // The straight distance in world units, so scaling the light does not stretch its falloff.
  const float d = (transform.offs - shadePoint(rc)).length();
  return projectorColor(rc) * distAtten(falloff, d);
}

Transform OmniLightMax::getProjectorTransform(const LumoContext &rc, bool &valid) {
  valid = true;
  // The point goes into light space by the full inverse; the matrix alone turns the derivatives
  // back to world axes.
  return cubeProjection(invTransform * shadePoint(rc), invTransform.m);
}

// SpotLightMax.

void SpotLightMax::frameBegin(LumoRenderer *renderer) {
  // Has to run first: it halves the angles, and the cosines below are those of the half angles. A
  // whole cone of pi / 3 gives a cosFall of 0.866.
  shapedFrameSetup(renderer);
  axis = unitOrSelf(transform.m.f[2]);
  cosFall = std::cos(fallsize);
  cosHot = std::cos(hotspot);
}

Vector SpotLightMax::samplePoint(const LumoContext &, const Vector &start, float u, float v, float &, const Vector *) {
  return shapePoint(start, u, v);
}

Color SpotLightMax::getAttenuation(const LumoContext &rc) {
  const Vector toLight = transform.offs - shadePoint(rc);
  Vector l = invTransform.m * toLight;
  // The light shines along its negative z, so a point in front sees it at positive z. This half is
  // dark even with overshoot, which lifts only the beam's limits.
  if (l.z < 0.0f) return Color(0.0f);
  const float len = l.length();
  if (len > 1e-12f) l = l / len;
  float b = 1.0f;
  if (!overshoot) {
    if (shapeType != 0) {
      // l.x / l.z is the tangent of the angle off the axis, and dividing by beamU puts the beam's
      // edge at 1.
      b = rectBeamFactor(finiteRatio(finiteRatio(l.x, l.z), beamU), finiteRatio(finiteRatio(l.y, l.z), beamV), hotspot,
                         fallsize);
    } else {
      // l has unit length, so its z is the cosine of the angle to the axis; the clamp takes off
      // rounding.
      const float c = std::fmin(std::fmax(l.z, -1.0f), 1.0f);
      if (cosFall > c) return Color(0.0f);
      // The ramp is entered only with cosFall <= c < cosHot, so the divisor is not 0. With cosFall
      // 0.8 and cosHot 0.9, c = 0.85 gives smoothStep(0.5).
      if (cosHot > c) b = smoothStep((cosFall - c) / (cosFall - cosHot));
    }
  }
  // The falloff takes the world-space length, since l has been through the inverse matrix and
  // normalised.
  return projectorColor(rc) * (b * distAtten(falloff, toLight.length()));
}

Transform SpotLightMax::getProjectorTransform(const LumoContext &rc, bool &valid) {
  valid = true;
  return spotProjection(invTransform * shadePoint(rc), beamU, beamV, invTransform.m);
}

// Emission and the density below are given the same cosFall; a change to one must be made to the
// other.
void SpotLightMax::emitPhoton(LumoContext &rc, float k) { emitConePhoton(rc, k, cosFall); }

void SpotLightMax::getEmissionPdf(LumoContext &, float &area, float &direction) {
  coneEmissionPdf(cosFall, area, direction);
}

// DirectLightMax.

void DirectLightMax::frameBegin(LumoRenderer *renderer) {
  shapedFrameSetup(renderer);
  fallSquared = fallsize * fallsize;
  // Points back against the travel of the light: getLightVector returns it as it is and emitPhoton
  // sends photons along its negative.
  axis = unitOrSelf(transform.m.f[2]);
}

Vector DirectLightMax::samplePoint(const LumoContext &, const Vector &start, float u, float v, float &range,
                                   const Vector *) {
  range = fallsize > 1e-6f ? 1.0f : 1e18f;
  if (!softShadows) return transform.offs - start;
  if (usesBox()) return shapePoint(start, u, v);
  const Vector z = transform.m.f[2];
  const Vector o = transform.offs - start;
  // The length of the light's offset along z. The sphere is centred straight up the beam from
  // start, level with the light, not at the light's origin: for start (3, 0, -10), a light at the
  // origin and z = (0, 0, 1), h is 10 and the centre (3, 0, 0).
  const float h = float(double(o.x) * z.x + double(o.y) * z.y + double(o.z) * z.z);
  return spherePoint(start + z * h, u, v) - start;
}

Color DirectLightMax::getAttenuation(const LumoContext &rc) {
  const Vector q = invTransform * shadePoint(rc);
  // Points behind the plane the beam starts from get nothing, even with overshoot.
  if (q.z > 0.0f) return Color(0.0f);
  float b = 1.0f;
  if (!overshoot) {
    if (shapeType == 1) {
      b = rectBeamFactor(finiteRatio(q.x, beamU), finiteRatio(q.y, beamV), hotspot, fallsize);
    } else {
      const float rho2 = q.x * q.x + q.y * q.y;
      if (rho2 > fallsize * fallsize) {
        b = 0.0f;
      } else {
        const float rho = std::sqrt(rho2);
        // Reached with rho <= fallsize, so a hotspot as large as fallsize or larger never enters
        // the ramp and cannot make the divisor 0. Fallsize 10 and hotspot 5 give smoothStep(0.5)
        // at rho = 7.5.
        if (!(hotspot >= rho)) b = smoothStep((fallsize - rho) / (fallsize - hotspot));
      }
    }
  }
  // Leaves before the projector texture is evaluated for a point outside the beam.
  if (b == 0.0f) return Color(0.0f);
  // The distance is the depth along the beam in light space, so all points of one cross-section
  // share the same falloff.
  return projectorColor(rc) * (b * distAtten(falloff, -q.z));
}

Transform DirectLightMax::getProjectorTransform(const LumoContext &rc, bool &valid) {
  valid = true;
  return directProjection(invTransform * shadePoint(rc), beamU, beamV, invTransform.m);
}

void DirectLightMax::emitPhoton(LumoContext &rc, float k) {
  const PhotonSamples s = drawPhotonSamples(rc);
  // The square root spreads the origins evenly over the disc: a quarter of the samples falls
  // within half the radius, which holds a quarter of the area.
  const float r = std::sqrt(s.u1);
  const float phi = 2.0f * float(M_PI) * s.u2;
  const float cp = float(std::cos(double(phi))), sp = float(std::sin(double(phi)));
  const LUtils::Matrix &m = transform.m;
  const Vector origin = transform.offs + m.f[0] * (r * cp * fallsize) + m.f[1] * (r * sp * fallsize);
  const float power = fallsize * fallsize * 0.5f * std::sqrt(2.0f) * k;
  // One over the disc's area is the density of the origin; getEmissionPdf reports the same
  // expression, and the two must stay equal. finiteRatio answers 1e18 for a fallsize of 0.
  startPhoton(rc, s, origin, -axis, color * power, finiteRatio(1.0f, fallsize * fallsize * float(M_PI)), 1.0f);
}

void DirectLightMax::getEmissionPdf(LumoContext &rc, float &area, float &direction) {
  area = finiteRatio(1.0f, fallsize * fallsize * float(M_PI));
  const Vector d = rc.unitDirection - axis;
  // The squared length is compared, so unit vectors about a thousandth apart still count as the
  // same direction.
  direction = dotf(d, d) < 1e-6f ? 1.0f : 1e18f;
}

} // namespace LumoTextures
