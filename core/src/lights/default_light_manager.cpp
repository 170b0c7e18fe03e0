// The default global light manager: it collects the scene's lights at the
// start of each frame, sums their direct light at a shading point, and
// gathers diffuse GI by brute-force sampling of the hemisphere.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "core/src/irradiance/irradiance_prepass.h"
#include "core/src/shading/shading_core.h"
#include "lumo/default_light_manager.h"
#include "lumo/param_limits.h"
#include "lumo/plugin_renderer.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/light_interface.h"
#include "lumo/shading/shade_data.h"
#include "utils/containers/table.h"
#include "utils/messages/progress_callback.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

namespace {

// GI engine codes of gi.primary_engine and gi.secondary_engine.
constexpr uint32_t engineIrradianceMap = 0;
constexpr uint32_t engineBruteForce = 2;
// The sampler ids of the brute-force GI rays and of their roulette.
constexpr uint32_t giSamplerId = 0x4B1D5EEDu;
constexpr uint32_t rouletteSamplerId = 0x2C1B3C6Du;

// A cosine-weighted direction about n per sample; the colour its GI ray
// brings back, or with `open` the environment's colour that way, as if
// nothing stood around the point.
class GISampler : public AdaptiveColorSampler {
public:
  GISampler(const Vector &n, const Vector &ng, bool open) : n(n), ng(ng), open(open) {
    shading::hemisphereFrame(n, u, v);
  }
  void sample(Color &out, LumoContext &rc, LumoContext *child, float s1, int) override {
    out = Color(0.0f);
    if (!child) return;
    if (!open) {
      // Below the true surface nothing comes in.
      if (shading::traceCosineRay(rc, *child, u, v, n, ng, s1) >= 0) out = child->rayResult.color;
      return;
    }
    const Vector dir = shading::cosineDirection(u, v, n, s1, shading::samplerOf(rc).getNext(*child, 1));
    if (dotf(dir, ng) <= 0.0f || !rc.renderer) return;
    child->setRay(rc.ids[0], rc.ids[1], rc.hitPoint, dir, child->rayFlags, rc.rayTime, 0.0, 1e18, child->ownDiff,
                  rc.rayWeight);
    child->finishHit(0);
    out = rc.renderer->getEnvironment(*child);
  }

private:
  Vector n, ng, u, v;
  bool open;
};

// The lights an object's light list limits it to, or null for all. A list
// names the lights that shine on the object, so an empty one lets none
// shine, as the lights themselves read it where a reflection meets them;
// only an object without a list takes every light.
const Table<LightInterface *> *objectLights(LumoContext &rc) {
  auto *data = static_cast<PluginBase *>(rc.hitSurfaceData);
  if (!data) return nullptr;
  auto *list = static_cast<LumoSDK::LightListInterface *>(data->newInterface(EXT_LIGHT_LIST));
  const Table<LightInterface *> *t = list ? list->getLightList() : nullptr;
  return t && t->count() >= 0 ? t : nullptr;
}

} // namespace

DefaultGlobalLightManager::~DefaultGlobalLightManager() = default;

void DefaultGlobalLightManager::renderBegin(LumoRenderer *) { warned = 0; }

void DefaultGlobalLightManager::frameBegin(LumoRenderer *renderer) {
  lights.clear();
  // The core hands its own renderer to the managers it drives.
  auto *r = static_cast<LumoPluginRenderer *>(renderer);
  progress = r && r->getSequenceData() ? r->getSequenceData()->progress : nullptr;
  if (r) shading::collectLights(r->getPluginManager(), lights);
}

void DefaultGlobalLightManager::frameEnd(LumoRenderer *) { lights.clear(); }

int DefaultGlobalLightManager::getNumLights() { return int(lights.size()); }

LightInterface *DefaultGlobalLightManager::getLight(int i) {
  return i >= 0 && i < int(lights.size()) ? lights[size_t(i)] : nullptr;
}

Color DefaultGlobalLightManager::evalLight(LumoContext &rc, BRDFSampler &brdf) {
  const LumoParams::Options &o = shading::paramsOf(rc).options;
  if (!o.light_doLights) return Color(0.0f);
  // Lights that only light GI leave the points the camera sees dark.
  if (o.light_onlyGI && rc.diffuseDepth == 0 && !(rc.rayFlags & LumoContext::flagGI)) return Color(0.0f);
  Color sum(0.0f);
  const Table<LightInterface *> *only = objectLights(rc);
  if (only) {
    for (int i = 0; i < only->count(); ++i)
      if (LightInterface *l = (*only)[i]) sum += l->sampleIllumination(rc, brdf, nullptr);
    return sum;
  }
  for (LightInterface *l : lights) sum += l->sampleIllumination(rc, brdf, nullptr);
  if (lights.empty() && o.light_doDefaultLights) {
    // A scene without lights is lit from the viewer, without shadows.
    Color c(1.0f), uc(1.0f);
    sum += brdf.eval(rc, -rc.unitDirection, c, uc, 1e18f, brdfEvalDiffuse | brdfEvalSpecular);
  }
  return sum;
}

Color DefaultGlobalLightManager::evalDiffuse(LumoContext &rc) { return gatherHemisphere(rc, false); }

// The hemisphere on the side the ray came from, sampled as brute-force GI
// (the irradiance map answers the first bounce where it can, unless open).
Color DefaultGlobalLightManager::gatherHemisphere(LumoContext &rc, bool open) {
  const LumoParams::Gi &gi = shading::paramsOf(rc).gi;
  if (!gi.on || rc.diffuseDepth >= std::max(1, gi.dmcgi_depth)) return Color(0.0f);
  const int primary = rc.diffuseDepth == 0;
  engineFor(primary ? gi.primary_engine : gi.secondary_engine);
  if (!open && primary && gi.primary_engine == engineIrradianceMap) {
    Color e;
    if (irradianceMapDiffuse(rc, e)) return e * gi.primary_multiplier;
  }
  const float mult = primary ? gi.primary_multiplier : gi.secondary_multiplier;
  Vector n = rc.diffuseNormal, ng = rc.gnormal;
  if (dotf(ng, rc.unitDirection) > 0.0f) ng = -ng;
  if (dotf(n, ng) < 0.0f) n = -n;
  const int count =
      primary ? scaledSamples(samplesOfSubdivs(std::max(1, gi.dmcgi_subdivs)), shading::samplerOf(rc).subdivsMult) : 1;
  // Russian roulette past the set bounce (this ray is bounce diffuseDepth +
  // 1): on with the odds q of the colour the answer is multiplied by, its
  // answer divided by q. The number comes from a stream of its own,
  // stratified over the pixel's paths as the GI directions are.
  float keep = 1.0f;
  const int roulette = rc.sequenceData ? rc.sequenceData->rouletteBounce : 0;
  if (!primary && roulette > 0 && rc.diffuseDepth + 1 >= roulette) {
    keep = std::min(1.0f, rc.gatherColor.maxComponent());
    if (!(keep > 0.0f)) return Color(0.0f);
    if (keep < 1.0f &&
        dmcValue(dmcStreamKey(rc.pathKey, rouletteSamplerId, rc.rayLevel), rc.pathIndex, 0) >= keep)
      return Color(0.0f);
  }
  const Color white(1.0f);
  // The sampler keys the child and sets each GI ray before it traces it.
  LumoContext *child = rc.newLoopContext(LumoContext::rayClassSample, white,
                                         LumoContext::childDiffuseGI | (rc.rayFlags & LumoContext::flagNoCaching), &n);
  if (!child) return Color(0.0f);
  GISampler sampler(n, ng, open);
  Color out(0.0f);
  shading::samplerOf(rc).sampleColor(out, &sampler, rc, child, count, giSamplerId);
  child->release();
  return out * (mult / keep);
}

int DefaultGlobalLightManager::isGatheringPoint(LumoContext &rc) {
  const LumoParams::Gi &gi = shading::paramsOf(rc).gi;
  return gi.on && rc.diffuseDepth < std::max(1, gi.dmcgi_depth) ? 1 : 0;
}

// The GI shadows of a matte surface: the light the environment would give
// the point with nothing around it and the GI it gets; a matte surface
// darkens by their ratio. Its direct shadows it finds itself.
void DefaultGlobalLightManager::evalMatte(LumoContext &rc, Color &g1, Color &g2) {
  g1 = gatherHemisphere(rc, true);
  g2 = gatherHemisphere(rc, false);
}

Color DefaultGlobalLightManager::evalIndirect(LumoContext &rc, BRDFSampler &brdf) {
  Color mult(1.0f);
  const Color d = brdf.getDiffuseColor(mult);
  return d.maxComponent() > 0.0f ? d * evalDiffuse(rc) : Color(0.0f);
}

// Engines other than brute force and the irradiance map are not built: they
// fall back to brute force, said once per render. The irradiance map, where
// no prepass built one, is brute force as well.
void DefaultGlobalLightManager::engineFor(uint32_t engine) {
  if (engine == engineBruteForce || engine == engineIrradianceMap) return;
  int expected = 0;
  if (!warned.compare_exchange_strong(expected, 1)) return;
  if (progress) progress->msgWarning("GI engine %u is not available; brute force is used instead", unsigned(engine));
}

LumoGlobalLightManager *newDefaultGlobalLightManager() { return new DefaultGlobalLightManager; }
void deleteDefaultGlobalLightManager(LumoGlobalLightManager *manager) { delete manager; }

} // namespace LUtils
