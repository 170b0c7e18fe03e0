// The operations of LumoContext: the hit side (finishHit, clear, setRay),
// spawned and same contexts from the thread's pool, the tracing shortcuts, shadow rays through transparent
// surfaces, light and GI through the global light manager, the sampler's
// values and the media a ray is inside.
#include <cmath>
#include <typeinfo>

#include "core/src/shading/render_elements.h"
#include "core/src/shading/shading_core.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"
#include "lumo/shading/surface_properties.h"
#include "lumo/shading/volume.h"

namespace LUtils {

int LumoContext::finishHit(int hitType, const IntersectionData *record, int) {
  flipped = 0;
  this->hitType = hitType;
  const Vector *diff = static_cast<const Vector *>(rayDifferentials);
  if (hitType == 0) {
    hit = noIntersection;
    currentObject = nullptr;
    hitObjectId = 0;
    hitDistance = farT;
    hitPoint = rayOrigin + rawDirection * float(farT);
    normal = gnormal = -unitDirection;
    backSide = 0;
    dPdu = dPdv = Vector(0.0f, 0.0f, 0.0f);
    hitDiff[0] = diff ? diff[0] : Vector(0.0f, 0.0f, 0.0f);
    hitDiff[1] = diff ? diff[1] : Vector(0.0f, 0.0f, 0.0f);
    bumpedNormal = diffuseNormal = normal;
    shadeInstance = hitSurfaceData = nullptr;
    return 0;
  }
  if (record && record != &hit) hit = *record;
  // The core's marks on the record it took: a valid surface hit, measured
  // from the ray's own origin (no halfway rule for probes of it).
  hit.validHitMarks = 1;
  hit.distanceRule = 0;
  currentObject = hit.primitive;
  hitObjectId = 0;
  if (auto *data = static_cast<PluginBase *>(hit.lumoShadeData))
    if (auto *ids = static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA)))
      hitObjectId = ids->getRenderID(0);
  hitDistance = hit.distance;
  hitPoint = hit.point;
  normal = normalize(hit.normal);
  gnormal = normalize(hit.gnormal);
  const float d = dotf(gnormal, unitDirection);
  backSide = d > 0.0f ? 1 : 0;
  const Vector zero(0.0f, 0.0f, 0.0f);
  dPdu = hit.dPdu != zero ? hit.dPdu : Vector(hit.baseTriangle[3], hit.baseTriangle[4], hit.baseTriangle[5]);
  dPdv = hit.dPdv != zero ? hit.dPdv : Vector(hit.baseTriangle[6], hit.baseTriangle[7], hit.baseTriangle[8]);
  const float t = float(hitDistance) * rawDirection.length();
  // Near-grazing hits keep a finite projection.
  const float dc = d >= 0.0f ? (d < 1e-4f ? 1e-4f : d) : (d > -1e-4f ? -1e-4f : d);
  for (int k = 0; k < 2; ++k) {
    const Vector p = diff ? diff[k] + diff[2 + k] * t : zero;
    hitDiff[k] = hitType == 2 ? p : p - unitDirection * (dotf(p, gnormal) / dc);
  }
  bumpedNormal = diffuseNormal = normal;
  shadeInstance = hit.shadeInstance;
  hitSurfaceData = hit.shadeData;
  return hitType;
}

void LumoContext::clear() {
  rayFlags = 0;
  rayLevel = 0;
  parent = nullptr;
  root = this;
  currentObject = nullptr;
  hitObjectId = 0;
  shadeResult.reset(1);
  rayResult.reset(1);
  nearT = 0.0;
  farT = 1e18;
  hitDistance = 1e18;
  rayTime = 0.0;
  rayDifferentials = nullptr;
  skipTag = ~uint64_t(0);
  skipTargetID = -1;
  footprint[0] = footprint[1] = 0.0f;
  for (Vector &v : differences) v = Vector(0.0f, 0.0f, 0.0f);
  clearShading();
  finishHit(0);
  nextStamp();
}

void LumoContext::setRay(uint64_t id0, uint64_t id1, const Vector &origin, const Vector &direction, int flags,
                         double time, double nearDist, double farDist, const void *differentials, float weight) {
  ids[0] = id0;
  ids[1] = id1;
  rayOrigin = origin;
  rawDirection = direction;
  const float len = direction.length();
  unitDirection = len > 0.0f ? direction / len : direction;
  rayFlags = flags;
  rayTime = time;
  nearT = nearDist;
  farT = farDist;
  hitDistance = farDist;
  rayDifferentials = differentials;
  rayWeight = weight;
  hitDiff[0] = hitDiff[1] = Vector(0.0f, 0.0f, 0.0f);
  nextStamp();
}

LumoContext *LumoContext::newSameContext() {
  LumoThreadContextSource *src = threadData ? threadData->getContextSource() : nullptr;
  if (!src) return nullptr;
  LumoContext *c = src->newShadeContext();
  if (!c) return nullptr;
  *c = *this;
  // A probe of the point writes no render channels of its own.
  c->channelWriter = nullptr;
  c->root = root == this ? c : root;
  if (rayDifferentials == ownDiff) c->rayDifferentials = c->ownDiff;
  if (media == &ownMedium) c->media = &c->ownMedium;
  c->pooled = 1;
  return c;
}

namespace {

// A context from the thread's pool for a child of parent, as its last use
// left it; null past the deepest ray level or without a pool.
inline __attribute__((always_inline)) LumoContext *takeChildContext(const LumoContext &parent) {
  LumoThreadContextSource *src = parent.threadData ? parent.threadData->getContextSource() : nullptr;
  if (!src || parent.rayLevel >= shading::maxRayLevel) return nullptr;
  return src->newSpawnContext();
}

} // namespace

LumoContext *LumoContext::spawnRay(int dims, const Color *w, int flags, const Vector *dir) {
  LumoContext *c = takeChildContext(*this);
  if (!c) return nullptr;
  initSpawn(c, dims, w, flags, dir);
  c->pooled = 1;
  return c;
}

namespace {

// What every spawn of parent sets in its child c: what a clear resets and a
// spawn has no value of its own for, the path's depth, weights and state.
inline __attribute__((always_inline)) void spawnState(const LumoContext &parent, LumoContext *c, int dims,
                                                      const Color *w, int flags) {
  c->threadData = parent.threadData;
  c->renderer = parent.renderer;
  c->sequenceData = parent.sequenceData;
  c->nextStamp();
  c->currentObject = nullptr;
  c->flipped = 0;
  c->footprint[0] = c->footprint[1] = 0.0f;
  for (Vector &v : c->differences) v = Vector(0.0f, 0.0f, 0.0f);
  c->surfaceVolume = nullptr;
  c->alphaFlag = 0;
  c->hitKind = 0;
  c->photonPower = Color(0.0f);
  c->emissionAreaDensity = c->emissionDirectionDensity = 1e18f;
  c->emissionNormal = Vector(0.0f, 0.0f, 0.0f);
  c->parent = const_cast<LumoContext *>(&parent);
  c->root = parent.root;
  c->rayLevel = parent.rayLevel + 1;
  c->rayFlags = flags;
  c->spawnDims = dims;
  c->rayClass = dims;
  c->weight = w ? *w : Color(1.0f);
  c->filter = parent.filter * c->weight;
  c->gatherColor = Color(1.0f);
  c->rayTime = parent.rayTime;
  c->ids[0] = parent.ids[0];
  c->ids[1] = parent.ids[1];
  c->rayWeight = parent.rayWeight;
  c->channelWriter = nullptr;
  c->gbufferFragment = nullptr;
  // The block belongs to the surface the parent shades; the child's own
  // hit sets its own.
  c->surfaceProperties = nullptr;
  // Kind 3 with the volume-sample flags: a ray sampling a medium, shaded
  // like a prepass ray (no glossy samples).
  c->samplingMode = dims == LumoContext::rayClassVolume && (flags & LumoContext::childVolumeSample) ==
                                                                LumoContext::childVolumeSample
                        ? LumoContext::samplingPrepass
                        : parent.samplingMode;
  c->diffuseDepth = parent.diffuseDepth + ((flags & LumoContext::flagGI) ? 1 : 0);
  c->giBounce = parent.giBounce || (flags & LumoContext::flagGI) ? 1 : 0;
  c->lightEvaluation = parent.lightEvaluation;
  c->cacheIndex = parent.cacheIndex;
  c->importance = parent.importance;
  c->probability = 1.0f;
  c->brdfDensity = 1e18f;
  c->media = parent.media;
  // A ray through the surface enters or leaves the medium behind it.
  if (flags & LumoContext::flagRefraction) shading::crossSurface(parent, *c);
}

// The child's differentials and the light it is to carry, from the parent's
// hit; d is the direction the child leaves along.
inline void spawnCarry(const LumoContext &parent, LumoContext *c, const Vector &d) {
  c->skipTag = parent.hit.hitTag;
  c->skipTargetID = -1;
  c->ownDiff[0] = parent.hitDiff[0];
  c->ownDiff[1] = parent.hitDiff[1];
  c->ownDiff[2] = c->ownDiff[3] = Vector(0.0f, 0.0f, 0.0f);
  c->rayDifferentials = c->ownDiff;
  c->lightVector = d;
  c->transmitted = Color(1.0f);
  c->opacity = Color(0.0f);
}

} // namespace

void LumoContext::initSpawn(LumoContext *c, int dims, const Color *w, int flags, const Vector *dir) {
  if (!c) return;
  spawnState(*this, c, dims, w, flags);
  // The child knows the point it leaves from; tracing replaces it.
  c->hit = hit;
  c->hitObjectId = hitObjectId;
  c->hitType = hitType;
  c->hitPoint = hitPoint;
  c->normal = normal;
  c->gnormal = gnormal;
  c->bumpedNormal = bumpedNormal;
  c->diffuseNormal = diffuseNormal;
  c->backSide = backSide;
  c->dPdu = dPdu;
  c->dPdv = dPdv;
  c->hitDiff[0] = hitDiff[0];
  c->hitDiff[1] = hitDiff[1];
  c->shadeInstance = shadeInstance;
  c->hitSurfaceData = hitSurfaceData;
  c->hitDistance = 1e18;
  // Its ray: from the hit point, along dir (or the normal), not yet traced.
  const Vector d = dir ? *dir : normal;
  c->rayOrigin = hitPoint;
  c->rawDirection = d;
  const float len = d.length();
  c->unitDirection = len > 0.0f ? d / len : d;
  c->nearT = 0.0;
  c->farT = 1e18;
  spawnCarry(*this, c, d);
  // The child goes on with the parent's path. Values drawn outside a
  // sampling loop come from a stream of the child's own, keyed by the
  // values the parent drew before it, and stratified over the pixel's paths
  // as the loops' values are.
  c->pathKey = dmcHash(pathKey, 0x3C6EF372u + uint32_t(dmcDim));
  c->pathIndex = pathIndex;
  c->dmcKey = dmcStreamKey(c->pathKey, 0, c->rayLevel);
  c->dmcIndex = pathIndex;
  c->dmcDim = 0;
  c->shadeResult.reset(1);
  c->rayResult.reset(1);
}

LumoContext *LumoContext::newLoopContext(int dims, const Color &w, int flags, const Vector *dir) {
  if (typeid(*this) != typeid(LumoContext)) return spawnRay(dims, &w, flags, dir);
  LumoContext *c = takeChildContext(*this);
  if (!c) return nullptr;
  spawnState(*this, c, dims, &w, flags);
  // A ray leaving an object may be excluded by it (the renderer's trace
  // asks); the rest of the hit record the trace fills in before it is read.
  c->hitObjectId = hitObjectId;
  spawnCarry(*this, c, dir ? *dir : normal);
  c->shadeResult.reset(1);
  c->rayResult.reset(1);
  c->pooled = 1;
  return c;
}

void LumoContext::release() {
  if (!pooled) return;
  pooled = 0;
  LumoThreadContextSource *src = threadData ? threadData->getContextSource() : nullptr;
  if (src) src->releaseShadeContext(this);
}

Color LumoContext::traceUnitRay(const LumoRay &ray, double start, double end, uint64_t tag) {
  setRay(ids[0], ids[1], ray.origin, ray.direction, rayFlags, rayTime, start, end, rayDifferentials, rayWeight);
  skipTag = tag;
  traceCurrentRay();
  return rayResult.color;
}

Color LumoContext::traceDir(const Vector &dir) { return traceDir(dir, 1e18); }

Color LumoContext::traceDir(const Vector &dir, double farDist) {
  LumoRay ray;
  ray.origin = hitPoint;
  ray.direction = dir;
  return traceUnitRay(ray, 0.0, farDist, hit.hitTag);
}

Color LumoContext::traceUnitDir(const Vector &dir, double nearDist, double farDist) {
  LumoRay ray;
  ray.origin = rayOrigin;
  ray.direction = dir;
  return traceUnitRay(ray, nearDist, farDist, skipTag);
}

Color LumoContext::traceSegment(const Vector &origin, const Vector &toEnd, double time) {
  setRay(ids[0], ids[1], origin, toEnd, rayFlags, time, 0.0, 1.0, rayDifferentials, rayWeight);
  traceCurrentRay();
  return rayResult.color;
}

void LumoContext::startRay(uint64_t id0, uint64_t id1, const LumoRay &ray, int flags, double time, double nearDist,
                           double farDist, const void *differentials, const Color *w) {
  setRay(id0, id1, ray.origin, ray.direction, rayFlags | flags, time, nearDist, farDist, differentials, 1.0f);
  photonPower = w ? *w : Color(1.0f);
}

Color LumoContext::evalLight(BRDFSampler &brdf) {
  LumoGlobalLightManager *m = sequenceData ? sequenceData->globalLightManager : nullptr;
  return m ? m->evalLight(*this, brdf) : Color(0.0f);
}

Color LumoContext::evalLight(BSDFSampler &bsdf) {
  BRDFSampler *brdf = bsdf.getBRDF(backSide ? BSDFSideBack : BSDFSideFront);
  if (!brdf || !brdf->isActive()) return Color(0.0f);
  // Lights see the side the viewer is on, as the rest of the shading does.
  if (backSide && !flipped) flipNormal();
  if (channelWriter && shading::wantsDirectElements(*this)) return shading::directLightElements(*this, *brdf);
  return evalLight(*brdf);
}

Color LumoContext::evalDiffuse() {
  LumoGlobalLightManager *m = sequenceData ? sequenceData->globalLightManager : nullptr;
  if (!m) return Color(0.0f);
  const Color gi = m->evalDiffuse(*this);
  const SurfacePropertyValues *props = surfacePropertiesOf(*this);
  return props ? gi * props->receive_gi : gi;
}

float LumoContext::getDMCValue() { return dmcValueOf(uint32_t(dmcDim++)); }

void LumoContext::updateMedia(LumoVolume *volume, int delta, int modify) {
  if (!volume || !modify) return;
  if (delta > 0) {
    // Entering: the own entry goes in front of the list the ray came with.
    ownMedium.volume = volume;
    ownMedium.next = media == &ownMedium ? ownMedium.next : media;
    ownMedium.value = volume->getIOR();
    ownMedium.count = 1;
    media = &ownMedium;
  } else if (delta < 0) {
    // Leaving: the innermost entry of that volume goes.
    if (media && media->volume == volume) media = media->next;
  }
}

LumoVolume *LumoContext::currentVolume() { return media ? media->volume : nullptr; }

float LumoContext::getRelativeIOR() {
  auto iorOf = [](LumoVolume *v) { return v ? v->getIOR() : 1.0f; };
  float inside, outside;
  if (!backSide) {
    inside = iorOf(surfaceVolume ? surfaceVolume : shading::volumeOfHit(*this));
    outside = iorOf(currentVolume());
  } else {
    inside = iorOf(currentVolume());
    outside = iorOf(media && media->next ? media->next->volume : nullptr);
  }
  return outside != 0.0f ? inside / outside : inside;
}

int LumoContext::isFilteringRequired() {
  if (!sequenceData) return rayLevel == 0 ? 1 : 0;
  const LumoParams::Options &o = sequenceData->params.options;
  if (!o.mtl_filterMaps) return 0;
  return rayLevel == 0 || o.mtl_filterMapsForSecondaryRays ? 1 : 0;
}

void LumoContext::flipNormal() {
  normal = -normal;
  gnormal = -gnormal;
  bumpedNormal = -bumpedNormal;
  diffuseNormal = -diffuseNormal;
  flipped ^= 1;
}

} // namespace LUtils
