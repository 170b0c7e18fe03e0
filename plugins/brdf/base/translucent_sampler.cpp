// Single scattering through the medium behind a translucent surface.
#include "plugins/brdf/base/translucent_sampler.h"

#include <cmath>

#include "lumo/fragment_manager.h"
#include "lumo/lumo_context.h"
#include "lumo/render_channel.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/volume.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"

namespace LUtils {

// Shades a translucent surface by sending rays into the object. traceTranslucency makes one child
// context and one TranslucentSampler, whose constructor sets up the direction frames and reads the
// medium; the DMC sampler then drives sample. On a front hit, sample finds where the ray leaves
// the object and lets it either pass through or scatter once on the way; on a back hit it just
// traces onwards. The exit found by the first ray is shared state that later samples may reuse.
TranslucentParams translucentParams(const LumoContext &rc, float glossiness, float thickness, float scatterCoeff,
                                    float scatterDirection) {
  TranslucentParams p;
  p.exponent = glossinessToExponent(glossiness);
  p.glossy = p.exponent != -1.0f ? 1 : 0;
  p.lobeSplit = p.exponent;
  p.thickness = thickness;
  p.volume = const_cast<LumoContext &>(rc).currentVolume();
  p.volumeWeight = 1.0f;
  p.scatterCoeff = scatterCoeff;
  p.scatterDirection = scatterDirection;
  return p;
}

Vector surfaceSideOf(const LumoContext &rc, const Vector &v) { return rc.flipped ? -v : v; }

TranslucentSampler::TranslucentSampler(LumoContext &rc, const TranslucentParams &p, const Color &f)
    : filter(f), params(p) {
  backHit = rc.backSide ? 1 : 0;
  const Vector n = surfaceSideOf(rc, rc.normal);
  diffuseNormal = surfaceSideOf(rc, rc.diffuseNormal);
  if (backHit) {
    diffuseNormal = -diffuseNormal;
    // The caller's context is turned too and stays so; a second sampler on the same back hit would
    // turn it back.
    rc.diffuseNormal = -rc.diffuseNormal;
  }
  bw = diffuseNormal;
  arbitraryFrame(bw, bu, bv);
  entry = -n;
  aw = entry;
  arbitraryFrame(aw, au, av);
  const Vector g = surfaceSideOf(rc, rc.gnormal);
  // Faces the side the ray came from, so sample can reject directions that would leave through the
  // surface.
  testNormal = backHit ? -g : g;
  if (params.volume) {
    sigma = params.volume->getMaxTransmittance();
    logSigma = sigma > 0.0f ? std::log(sigma) : -1e30f;
  }
  dmc = rc.sequenceData ? rc.sequenceData->dmcSampler : nullptr;
}

float TranslucentSampler::value(const LumoContext &child, int dim) const {
  return dmc ? dmc->getNext(child, dim) : 0.5f;
}

void TranslucentSampler::sample(Color &out, LumoContext &rc, LumoContext *child, float s, int) {
  out = Color(0.0f);
  if (!child) return;
  const float u1 = value(*child, 1), u2 = value(*child, 2), u3 = value(*child, 3), u4 = value(*child, 4);
  Vector d = entry;
  // u2 picks the lobe and is then stretched to serve as its random number. With lobeSplit 0.25,
  // 0.1 becomes 0.4 in the glossy lobe and 0.7 becomes 0.6 in the diffuse one. A split of 1 or
  // more leaves no u2 below 1 for the diffuse branch, which keeps 1 - split above 0.
  if (params.glossy && params.lobeSplit > u2) {
    const Vector l = cosPowerLobe(u2 / params.lobeSplit, u3, params.exponent);
    d = normalize(au * l.x + av * l.y + aw * l.z);
  } else if (params.glossy) {
    const float split = params.lobeSplit < 0.0f ? 0.0f : params.lobeSplit;
    const float S = (u2 - split) / (1.0f - split);
    // The square root gives a cosine-weighted direction about bw, negated below to point the other
    // way.
    const float cosT = std::sqrt(S > 0.0f ? S : 0.0f);
    const float sinT = std::sqrt(1.0f - cosT * cosT);
    const float phi = brdfTwoPi * u3;
    d = -normalize(bu * (sinT * std::cos(phi)) + bv * (sinT * std::sin(phi)) + bw * cosT);
  }
  // A direction out of the surface does not enter the object.
  if (dotf(d, testNormal) > 0.0f) return;

  if (backHit) {
    if (!renderParams(rc).gi.on) return;
    out = child->traceUnitDir(d, 0.0, childRayFar);
    accumulated += out;
    return;
  }

  const Vector P = rc.hitPoint;
  Vector *dd = child->directionDifferentials();
  dd[0] = dd[1] = Vector(0.0f, 0.0f, 0.0f);
  // Without gloss all samples go straight along entry, so one probe serves them all. Glossy
  // directions differ and need a probe each time.
  if (firstPass || params.glossy) {
    const int flags = child->rayFlags;
    child->rayFlags &= ~LumoContext::flagExcludedSeesEnvironment;
    LumoRay ray;
    ray.origin = P;
    ray.direction = d;
    const Color c = child->traceUnitRay(ray, 0.0, params.thickness, rc.hit.hitTag);
    child->rayFlags = flags;
    if (child->hitType & 3) {
      exitDistance = (child->hitPoint - P).length();
      exitColor = c;
      exitHit.object = child->currentObject;
      exitHit.normal = child->gnormal;
    } else {
      // Nothing was hit within the thickness: the medium is taken to reach that far, with black
      // behind it.
      exitDistance = params.thickness;
      exitColor = Color(0.0f);
    }
    firstPass = 0;
  }
  if (sigma > 1.0f) {
    out = exitColor;
    accumulated += out;
    return;
  }
  Color colour = exitColor;
  // A medium this close to clear would put the scattering point extremely far away, so the exit
  // colour stands.
  if (!(logSigma > -1e-6f)) {
    // Solves sigma^t = u4 for the distance: sigma 0.5 and u4 0.25 give t = 2. Beyond the exit the
    // ray passes unscattered.
    const float t = std::log(u4) / logSigma;
    if (!(t > exitDistance)) {
      const float D = params.scatterDirection, e = params.scatterCoeff;
      float cosT;
      bool backwards = false;
      // A backward probability of 0 scatters forwards: (x - 0) / (1 - 0).
      if (D > 0.0f && s <= D) {
        // s is split and stretched like u2: with D = 0.25, 0.1 becomes 0.4 backwards and 0.7
        // becomes 0.6 forwards. Exponent e = 0 spreads the cosine evenly; a larger e narrows the
        // cone.
        cosT = std::pow(s / D, 1.0f / (e + 1.0f));
        backwards = true;
      } else {
        cosT = std::pow((s - D) / (1.0f - D), 1.0f / (e + 1.0f));
      }
      // Also turns NaN into 1, so the root below stays real.
      if (!(cosT <= 1.0f)) cosT = 1.0f;
      const float sinT = std::sqrt(1.0f - cosT * cosT);
      const float phi = brdfTwoPi * u1;
      Vector l(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
      if (backwards) l = -l;
      const Vector dir = normalize(au * l.x + av * l.y + aw * l.z);
      LumoRay ray;
      ray.origin = P + d * t;
      ray.direction = dir;
      colour = child->traceUnitRay(ray, 0.0, childRayFar, ~uint64_t(0));
      if (params.volume) {
        // The child is reused to shade the stretch between the scattering point and the entry
        // point P.
        child->rayOrigin = ray.origin;
        child->hitPoint = P;
        params.volume->shade(*child);
        // Divides by sigma^t, the transmittance by which the distance was drawn.
        const float k = params.volumeWeight / std::exp(t * logSigma);
        colour *= child->resultTransparency() * k;
      }
    }
  }
  // Gathered before the filter, because traceTranslucency multiplies by the colour itself and also
  // stores the raw value.
  accumulated += colour;
  out = colour * filter;
}

void traceTranslucency(LumoContext &rc, const TranslucentParams &params, const Color &colour, int subdivs) {
  LumoContext *child = rc.newChildContext(5, colour, LumoContext::childTranslucency, -surfaceSideOf(rc, rc.normal));
  // subdivs 8 asks for 64 samples; prepass and no-sampling rays ask for 0.
  int n = subdivs * subdivs;
  if ((rc.rayFlags & LumoContext::flagNoSampling) || rc.samplingMode == LumoContext::samplingPrepass) n = 0;
  TranslucentSampler sampler(rc, params, colour);
  DMCSampler *dmc = rc.sequenceData ? rc.sequenceData->dmcSampler : nullptr;
  if (dmc && child) {
    Color mean;
    dmc->sampleColor(mean, &sampler, rc, child, n, translucentSamplerId);
  }
  const Color result = sampler.accumulated * colour;
  // The sampler uses the child until here, so it cannot be released earlier.
  if (child) child->release();
  rc.resultColor() = result;
  // Light through the object is already in the result, so the surface itself counts as opaque.
  rc.resultTransparency() = Color(0.0f);
  rc.resultAlpha() = Color(1.0f);
  rc.resultAlphaTransparency() = Color(0.0f);
  if (Fragment *f = rc.getGBufferFragment()) {
    f->setValue(aliasRefraction, &result);
    f->setValue(aliasRefractionFilter, &colour);
    f->setValue(aliasRawRefraction, &sampler.accumulated);
  }
}

} // namespace LUtils
