// The adaptive sampling of an area light at one shading point: the cut-off,
// the core's DMC sampler over the type's light samples, shadow rays and the
// irradiance-map gradients.
#include <cmath>

#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/irradiance_map.h"
#include "plugins/lights/arealight/photo_area_light.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"

namespace LumoTextures {

namespace {

Color asColor(const Vector &v) { return Color(v.x, v.y, v.z); }

} // namespace

void PhotoAreaLightSampler::integrate(Color &out, LumoContext &rc, float c) {
  out = Color(0.0f);
  PhotoAreaLight &l = *light;
  Color m;
  if (!l.lightMultiplier(rc, *this, c, m)) return;
  const Vector nb = bumpedNormalOf(rc);
  LUtils::DMCSampler *dmc = dmcSamplerOf(sequenceOf(rc));
  // The core's sampler keys the context before each sample it takes.
  LumoContext *child = dmc ? rc.newLoopContext(LumoContext::rayClassSample, m, LumoContext::flagShadow, &nb)
                           : rc.newSampleContext(LumoContext::rayClassSample, m, LumoContext::flagShadow, &nb);
  if (child && l.lightPortal) child->rayFlags |= LumoContext::flagGI;
  int n = l.subdivs;
  if (rc.samplingMode == LumoContext::samplingPrepass && !(rc.rayFlags & LumoContext::flagPrepassLightSamples)) n = 0;
  if (irradiance) gradient[0] = gradient[1] = gradient[2] = Vector(0.0f, 0.0f, 0.0f);
  mode = l.brdfMode(rc, l.shadeFlags);
  if (dmc && child) {
    dmc->sample(out, this, rc, child, n * n, uint32_t(l.samplerId));
  } else {
    // Without the core's sampler or a context to trace in: one sample at 0.
    sample(out, rc, child, 0.0f, 0);
  }
  if (child) child->release();
  if (irradiance) {
    irradiance->light = LUtils::packIrradiance(out);
    for (int i = 0; i < 3; ++i) irradiance->gradient[i] = LUtils::packIrradiance(asColor(gradient[i]));
  }
}

void PhotoAreaLightSampler::setDifferentials(const LumoContext &rc, LumoContext &child,
                                             const AreaLightSample &r) const {
  Vector *dd = child.directionDifferentials();
  if (finite) {
    const float len = r.toLight.length();
    if (len > 0.0f) {
      dd[0] = -rc.hitDiff[0] / len;
      dd[1] = -rc.hitDiff[1] / len;
    }
    return;
  }
  Vector h = r.dir - rc.unitDirection;
  const float hl = h.length();
  if (hl >= 1e-6f) h = h / hl;
  LumoContext &own = const_cast<LumoContext &>(rc);
  const Vector *src = own.directionDifferentials();
  for (int i = 0; i < 2; ++i) dd[i] = src[i] - h * (2.0f * dotf(src[i], h));
}

Color PhotoAreaLightSampler::litColor(const AreaLightSample &r, const LumoContext &child) const {
  const PhotoAreaLight &l = *light;
  if (finite && l.lightPortal) return child.transmitted;
  const Color open = oneMinusClamped(child.opacity) * r.color;
  if (!finite) return open;
  return open + child.opacity * l.shadowColor / weight;
}

// Flattened: the steps of this file it calls for every light sample go in
// line.
__attribute__((flatten)) void PhotoAreaLightSampler::sample(Color &out, LumoContext &rc, LumoContext *child, float u,
                                                            int) {
  out = Color(0.0f);
  PhotoAreaLight &l = *light;
  LUtils::DMCSampler *dmc = dmcSamplerOf(sequenceOf(rc));
  const float v = dmc && child ? dmc->getNext(*child, 1) : 0.5f;
  AreaLightSample r;
  if (!sampleLight(rc, u, v, r)) return;
  Color lit = r.color;
  if (child) {
    setDifferentials(rc, *child, r);
    if (l.tracesShadows(rc, mode)) {
      LUtils::LumoRay ray;
      ray.origin = start;
      child->rayTime = rc.rayTime;
      if (finite && !l.lightPortal) {
        ray.direction = r.toLight;
        // The light's own face, which the ray ends on, passes it (its
        // surface's shading says so): the ray need not find it to go on.
        const bool own = (markedPoint && child->parent == markedPoint) || l.castByThisLight(*child);
        child->skipTargetID = r.targetID >= 0 && own ? r.targetID : -1;
        child->traceUnitRay(ray, 0.0, 1.0, intersectionTag(rc));
      } else {
        ray.direction = r.dir;
        child->traceUnitRay(ray, 0.0, 1e18, intersectionTag(rc));
      }
    } else {
      child->transmitted = Color(0.0f);
      child->opacity = Color(0.0f);
    }
    lit = litColor(r, *child);
  }
  lit *= weight;
  Color unshadowed = r.color * weight;
  out = brdf->eval(rc, r.dir, lit, unshadowed, r.pdf, mode);
  if (irradiance) {
    const float t2 = std::fmin(std::fmax(1.0f / (r.cosine * r.cosine) - 1.0f, 0.0f), 10.0f);
    const Vector g = crossf(bumpedNormalOf(rc), r.dir) * std::sqrt(t2);
    gradient[0] += g * out.r;
    gradient[1] += g * out.g;
    gradient[2] += g * out.b;
  }
}

void PhotoAreaLightSampler::multResult(float k) {
  if (irradiance)
    for (Vector &g : gradient) g *= k;
  brdf->multiplyLight(k);
}

} // namespace LumoTextures
