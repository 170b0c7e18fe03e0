// SunLight's parameters, its sun record and model for each frame, direct
// light by adaptive sampling of the disc, disc photons and pooled samplers.
#include "plugins/lights/sunsky/sun_light.h"
#include "lumo/param_limits.h"

#include <cmath>

#include "lumo/frame_data.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// Copies the parameters into a SunParams at each frame begin, builds the sun and sky model from
// it, and lights the scene from that model. frameBegin has to run before the light operations,
// since sampleIllumination and emitPhoton give nothing while the model is null. Direct light has
// two routes: sampleIllumination runs a SunSampler on its own stack through the core's DMC
// sampler, while newLightSampler lends a pooled sampler that the core drives itself. Both routes
// use the same helpers for the disc direction, the shadow start and the shading flags.
void SunLight::params(LumoSDK::Params<SunLight> p) {
  p.add("transform", &SunLight::transform, Transform(1));
  p.add("shadowBias", &SunLight::shadowBias, 0.0f);
  p.add("turbidity", &SunLight::turbidity, 3.0f);
  p.add("ozone", &SunLight::ozone, 0.35f);
  p.add("water_vapour", &SunLight::waterVapour, 2.0f);
  p.add("intensity_multiplier", &SunLight::intensityMultiplier, 1.0f);
  p.add("size_multiplier", &SunLight::sizeMultiplier, 1.0f);
  p.add("shadow_subdivs", &SunLight::shadowSubdivs, 8).clamp(0, LUtils::kMaxSubdivs);
  p.add("photon_radius", &SunLight::photonRadius, 50.0f);
  p.add("photon_emit_distance", &SunLight::photonEmitDistance, 150.0f);
  p.add("up_vector", &SunLight::upVector, Vector(0.0f, 0.0f, 1.0f));
  p.add("photonSubdivs", &SunLight::photonSubdivs, 500).clamp(0, LUtils::kMaxPhotonSubdivs);
  p.add("causticSubdivs", &SunLight::causticSubdivs, 1000).clamp(0, LUtils::kMaxPhotonSubdivs);
  p.add("shadows", &SunLight::shadows, true);
  p.add("invisible", &SunLight::invisible, false);
  p.add("enabled", &SunLight::enabled, true,
        "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this parameter "
        "if it is animated, or if another object depends on this node but it must not be rendered");
}

PluginInterface *SunLight::newInterface(uint64_t id) {
  if (id == LUtils::EXT_SUN) return static_cast<LumoSunInterface *>(this);
  return LumoLight::newInterface(id);
}

// With refresh zero the record is made from the members as they stand and t has no effect.
void SunLight::getSunParams(double t, SunParams &out, int refresh) {
  if (refresh && paramList) paramList->cacheParams(t);
  // Only the two reserved words keep their defaults, 0 and 1; the assignments below overwrite the
  // rest.
  out.setDefaults();
  out.upDirection = LUtils::normalize(upVector);
  out.sunDirection = LUtils::normalize(transform.m.f[2]);
  out.turbidity = turbidity;
  out.sizeMultiplier = sizeMultiplier;
  out.intensityMultiplier = intensityMultiplier;
  out.ozone = ozone;
  out.waterVapour = waterVapour;
  out.shadowBias = shadowBias;
  out.shadowSubdivs = shadowSubdivs;
  // A disabled light is marked invisible too, so a model built from this record leaves the disc
  // out of skyColor.
  out.invisible = invisible || !enabled ? 1 : 0;
  out.photonEmitDistance = photonEmitDistance;
  out.photonRadius = photonRadius;
  out.position = transform.offs;
}

void SunLight::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  const LUtils::LumoFrameData *frame = renderer ? renderer->getFrameData() : nullptr;
  getSunParams(frame ? frame->t : 0.0, sun, 0);
  LUtils::LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  // The photometric scale goes into this light's own record only; callers of getSunParams get the
  // unscaled multiplier. It must precede the build, which multiplies the sun's colours by it.
  sun.intensityMultiplier *= photometricScales(sd).p;
  const int threads = renderThreadCount(renderer);
  SunSkyModel::ensureAndBuild(model, sun, threads);
  samplers.init(threads);
}

Color SunLight::sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *) {
  if (!enabled || !model) return Color(0.0f);
  const SunSkyModel &m = *model;
  if (sunBelowHorizon(m, unbumpedNormal(rc))) return Color(0.0f);

  SunSampler sampler;
  sampler.model = &m;
  sampler.brdf = &brdf;
  sampler.start = sunShadowStart(m, rc);
  sampler.color = sunSampleColor(m);
  sampler.density = sunLightDensity(m, rc);
  sampler.flags = sunShadeFlags(rc);
  sampler.shadows = shadows && renderShadowsOn(sequenceOf(rc));

  LumoContext *child = newSunSampleContext(m, rc, brdf, m.sunIrradiance);
  const int n = sunSampleSubdivs(m, rc);
  Color result(0.0f);
  LUtils::DMCSampler *dmc = dmcSamplerOf(sequenceOf(rc));
  if (dmc && child) {
    // The count is the square of the subdivs: 8 gives 64 samples, and a point sun gives 0.
    dmc->sample(result, &sampler, rc, child, n * n, sunSamplerId);
  } else {
    // Without the core's sampler, or without a context to trace in (then
    // unshadowed), one sample at u = 0.
    sampler.sample(result, rc, child, 0.0f, 0);
  }
  // The context is shared by the samples of this call, so it is released only after the last one.
  if (child) child->release();
  return result;
}

void SunLight::emitPhoton(LumoContext &rc, float k) {
  if (!enabled || !model) return;
  const SunSkyModel &m = *model;
  const float u1 = rc.getRandom();
  const float u2 = rc.getRandom();
  const Vector l = sunDiscDirection(m, u1, u2);
  const double time = motionBlurOn(sequenceOf(rc)) ? double(rc.getRandom()) : 0.0;
  // The square root spreads the points evenly over the disc's area: a draw of 0.25 gives half the
  // radius, which encloses a quarter of the area.
  const float rho = std::sqrt(rc.getRandom());
  const float psi = 2.0f * float(M_PI) * rc.getRandom();
  const float r = m.params.photonRadius;
  const LUtils::Matrix &f = m.frame.m;
  const Vector q = m.params.position + f.f[0] * (std::cos(psi) * rho * r) + f.f[1] * (std::sin(psi) * rho * r);

  LUtils::LumoRay ray;
  // With a distance of 150 the origin is q + 150 l - 150 axis, so after 150 units along -l each
  // photon stands at q - 150 axis, whatever l was drawn.
  ray.origin = q + (l - f.f[2]) * m.params.photonEmitDistance;
  ray.direction = -l;
  const Color white(1.0f, 1.0f, 1.0f);
  rc.startRay(0, 0, ray, 0, time, 0.0, 1e18, nullptr, &white);
  // Radiance times disc area (π r²) times the cap's solid angle (2π (1 - cos)), with the constant
  // 2π² left out.
  rc.photonPower = m.sunRadiance * (r * r * k * (1.0f - m.cosSunRadius));
}

LightSampler *SunLight::newLightSampler(LumoContext &rc) {
  if (!enabled) return nullptr;
  LUtils::CachedBRDF<SunLightSampler> *s = samplers.get(rc);
  if (s) {
    s->model = model.get();
    s->shadows = shadows != 0;
  }
  return s;
}

void SunLight::deleteLightSampler(LumoContext &rc, LightSampler *sampler) {
  // The downcast relies on the sampler having come from newLightSampler.
  samplers.put(rc, static_cast<LUtils::CachedBRDF<SunLightSampler> *>(sampler));
}

} // namespace LumoTextures
