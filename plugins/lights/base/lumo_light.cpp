// The light bases' interface lookup, parameter binding, frame set-up, photon
// counts and per-thread light-sampler pool.
#include "plugins/lights/base/lumo_light.h"

#include "lumo/parameter_list.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/lights/base/point_light_sampler.h"

namespace LumoTextures {

namespace {

LUtils::LumoSequenceData *sequenceOf(LumoRenderer *renderer) {
  return renderer ? renderer->getSequenceData() : nullptr;
}

} // namespace

PluginInterface *LumoLight::newInterface(uint64_t id) {
  if (id == LUtils::EXT_LIGHT) return static_cast<LightInterface *>(this);
  return LumoPlugin::newInterface(id);
}

// CommonLight.

CommonLight::CommonLight(LumoPluginDesc *desc) : LumoLight(desc) {
  if (LUtils::LumoParameterList *pl = paramList) {
    pl->setParamCache("enabled", &enabled);
    pl->setParamCache("transform", &transform);
    pl->setParamCache("color", &color);
    pl->setParamCache("shadows", &shadows);
    pl->setParamCache("shadowColor", &shadowColor);
    pl->setParamCache("shadowBias", &shadowBias);
    pl->setParamCache("photonSubdivs", &photonSubdivs);
    pl->setParamCache("causticSubdivs", &causticSubdivs);
    pl->setParamCache("cutoffThreshold", &cutoffThreshold);
    pl->setParamCache("affectDiffuse", &affectDiffuse);
    pl->setParamCache("affectSpecular", &affectSpecular);
    pl->setParamCache("bumped_below_surface_check", &bumpedBelowSurfaceCheck);
  }
}

void CommonLight::commonFrameSetup(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  invTransform = transform.inverse();
  LUtils::LumoSequenceData *sd = sequenceOf(renderer);
  if (sd && sd->params.options.light_doHiddenLights == 2) enabled = 1;
  shadeFlags = (affectDiffuse ? 1 : 0) | (affectSpecular ? 2 : 0);
}

void CommonLight::frameBegin(LumoRenderer *renderer) { commonFrameSetup(renderer); }

int CommonLight::getNumPhotons() { return enabled ? photonSubdivs * photonSubdivs : 0; }

int CommonLight::getNumCausticPhotons() { return enabled ? causticSubdivs * causticSubdivs : 0; }

// PhotoLight.

PhotoLight::PhotoLight(LumoPluginDesc *desc, int flags) : CommonLight(desc) {
  if (flags & lightNoUnits) return;
  if (LUtils::LumoParameterList *pl = paramList) {
    pl->setParamCache("units", &units);
    pl->setParamCache("intensity", &intensity);
  }
}

void PhotoLight::photoFrameSetup(LumoRenderer *renderer) {
  commonFrameSetup(renderer);
  presampleTexture(renderer);
  const PhotometricScales scales = photometricScales(sequenceOf(renderer));
  const float k = intensityMultiplier(units, intensity, color, scales, [this] { return getLightArea(); });
  intensityMult = k;
  color *= k;
  shadowColor *= k;
}

void PhotoLight::frameBegin(LumoRenderer *renderer) { photoFrameSetup(renderer); }

// PhotoPointLight.

PhotoPointLight::PhotoPointLight(LumoPluginDesc *desc, int flags) : PhotoLight(desc, flags) {
  LUtils::LumoParameterList *pl = paramList;
  if (!(flags & lightNoShadowSize)) {
    areaSpeculars = 0;
    if (pl) {
      pl->setParamCache("shadowRadius", &shadowRadius);
      pl->setParamCache("areaSpeculars", &areaSpeculars);
    }
  }
  if (pl) pl->setParamCache("shadowSubdivs", &shadowSubdivs);
}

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
  samplerPool->init(sd && sd->threadCount > 0 ? sd->threadCount : 1);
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
