// The light bases' interface lookup, frame set-up, photon counts and
// per-thread light-sampler pool.
#include "plugins/lights/base/lumo_light.h"

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/lights/base/point_light_sampler.h"
#include "plugins/sdk/render_threads.h"

namespace LumoTextures {

namespace {

// Carries a light from its parameters to a ready state for each frame and manages its samplers for
// each render. The frame set-ups nest: the point set-up first runs the photometric one, which
// first runs the common one, so each layer starts from values the one below has finished.
// renderBegin creates the sampler pool that newLightSampler and deleteLightSampler then draw on,
// and renderEnd drops it; without a pool newLightSampler gives null.
LUtils::LumoSequenceData *sequenceOf(LumoRenderer *renderer) {
  return renderer ? renderer->getSequenceData() : nullptr;
}

} // namespace

PluginInterface *LumoLight::newInterface(uint64_t id) {
  if (id == LUtils::EXT_LIGHT) return static_cast<LightInterface *>(this);
  return LumoPlugin::newInterface(id);
}

// CommonLight.

void CommonLight::commonFrameSetup(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  invTransform = transform.inverse();
  LUtils::LumoSequenceData *sd = sequenceOf(renderer);
  // Value 2 turns on even a light whose own parameter is off. This has to follow the base
  // frameBegin, which makes the parameters current and with them enabled.
  if (sd && sd->params.options.light_doHiddenLights == 2) enabled = 1;
  shadeFlags = (affectDiffuse ? brdfEvalDiffuse : 0) | (affectSpecular ? brdfEvalSpecular : 0);
}

void CommonLight::frameBegin(LumoRenderer *renderer) { commonFrameSetup(renderer); }

// The setting is squared, so 30 asks for 900 photons; a disabled light asks for none.
int CommonLight::getNumPhotons() { return enabled ? photonSubdivs * photonSubdivs : 0; }

int CommonLight::getNumCausticPhotons() { return enabled ? causticSubdivs * causticSubdivs : 0; }

// PhotoLight.

void PhotoLight::photoFrameSetup(LumoRenderer *renderer) {
  commonFrameSetup(renderer);
  presampleTexture(renderer);
  const PhotometricScales scales = photometricScales(sequenceOf(renderer));
  const float k = intensityMultiplier(units, intensity, color, scales, [this] { return getLightArea(); });
  intensityMult = k;
  // The colours are scaled in place, which relies on commonFrameSetup having restored the unscaled
  // parameters: otherwise a multiplier of 2 would have grown to 4 by the second frame.
  color *= k;
  shadowColor *= k;
}

void PhotoLight::frameBegin(LumoRenderer *renderer) { photoFrameSetup(renderer); }

// PhotoPointLight.

PhotoPointLight::~PhotoPointLight() { delete samplerPool; }

void PhotoPointLight::pointFrameSetup(LumoRenderer *renderer) {
  photoFrameSetup(renderer);
  softShadows = shadowRadius > 1e-6f ? 1 : 0;
}

void PhotoPointLight::frameBegin(LumoRenderer *renderer) { pointFrameSetup(renderer); }

void PhotoPointLight::renderBegin(LumoRenderer *renderer) {
  LUtils::LumoSequenceData *sd = sequenceOf(renderer);
  samplerId = newLightSamplerId(sd);
  if (!samplerPool) samplerPool = new PhotoPointLightPool();
  samplerPool->init(renderThreadCount(sd));
}

void PhotoPointLight::renderEnd(LumoRenderer *) {
  delete samplerPool;
  samplerPool = nullptr;
}

LightSampler *PhotoPointLight::newLightSampler(LumoContext &rc) {
  if (!enabled || !samplerPool) return nullptr;
  LUtils::CachedBRDF<PhotoPointLightSampler> *s = samplerPool->get(rc);
  if (s) s->light = this;
  return s;
}

void PhotoPointLight::deleteLightSampler(LumoContext &rc, LightSampler *sampler) {
  if (!sampler) return;
  // A sampler outliving its render's pool is freed, not lost.
  if (!samplerPool) {
    delete sampler;
    return;
  }
  samplerPool->put(rc, static_cast<LUtils::CachedBRDF<PhotoPointLightSampler> *>(sampler));
}

} // namespace LumoTextures
