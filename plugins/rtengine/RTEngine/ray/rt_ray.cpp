// The engine ray's own context operations: hits, rays, spawns, media and
// sample numbers.
#include "plugins/rtengine/RTEngine/ray/rt_ray.h"

#include <cmath>

#include "lumo/sequence_data.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"

namespace LUtils {

namespace {

// Below this the cosine between the geometric normal and the ray is taken as
// ±kMinCosine, so that the projection of a grazing hit stays finite.
constexpr double kMinCosine = 0.0001;
// Directions shorter than this have no unit direction.
constexpr float kMinDirectionLength = 1e-12f;
constexpr float kOpenDensity = 1e18f;
// Flags a spawn does not inherit from its parent: 0x4000, 0x8000, the
// filter reset 0x80000 and the sticky class 0x800000.
constexpr uint32_t kInheritedFlags = 0xff773fffu;

double dotd(const Vector &a, const Vector &b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

} // namespace

RTRay::RTRay() { rayDifferentials = ownDiff; }

int RTRay::finishHit(int type, const IntersectionData *record, int) {
  shadeResult.channels = nullptr;
  flipped = 0;
  hitType = type;
  if (type == 0) {
    hit = IntersectionData();
    currentObject = nullptr;
    shadeInstance = hitSurfaceData = nullptr;
    hitDistance = farT;
    hitPoint = rayOrigin + rawDirection * float(farT);
    normal = gnormal = -unitDirection;
    bumpedNormal = diffuseNormal = normal;
    backSide = 0;
    hitDiff[0] = ownDiff[0];
    hitDiff[1] = ownDiff[1];
    return 0;
  }
  if (record) {
    hit = *record;
    hitDistance = hit.distance;
    hitPoint = hit.point;
    normal = hit.normal;
    gnormal = hit.gnormal;
  }
  currentObject = hit.primitive;
  shadeInstance = hit.shadeInstance;
  hitSurfaceData = hit.shadeData;
  gnormal = normalize(gnormal);
  normal = normalize(normal);
  bumpedNormal = diffuseNormal = normal;
  double d = dotd(gnormal, unitDirection);
  backSide = d > 0.0 ? 1 : 0;
  const double t = hitDistance * double(rawDirection.length());
  if (type != 2 && std::fabs(d) < kMinCosine) d = d < 0.0 ? -kMinCosine : kMinCosine;
  for (int k = 0; k < 2; ++k) {
    const Vector &dP = ownDiff[k], &dD = ownDiff[2 + k];
    const double p[3] = {dP.x + t * dD.x, dP.y + t * dD.y, dP.z + t * dD.z};
    if (type == 2) {
      hitDiff[k] = Vector(float(p[0]), float(p[1]), float(p[2]));
      continue;
    }
    const double s = (p[0] * gnormal.x + p[1] * gnormal.y + p[2] * gnormal.z) / d;
    hitDiff[k] =
        Vector(float(p[0] - s * unitDirection.x), float(p[1] - s * unitDirection.y), float(p[2] - s * unitDirection.z));
  }
  return type;
}

void RTRay::reset(const Color &w) {
  brdfDensity = kOpenDensity;
  probability = 1.0f;
  parent = nullptr;
  carried = 1.0f;
  media = nullptr;
  rayLevel = 0;
  giBounce = 0;
  stickyMark = 0;
  excludedTag = 0;
  root = this;
  weight = w;
  gbufferFragment = nullptr;
  channelWriter = nullptr;
  rayResult.channels = shadeResult.channels = nullptr;
  rayResult.reset(1);
  shadeResult.reset(1);
  finishHit(0);
}

void RTRay::setRay(uint64_t id0, uint64_t id1, const Vector &origin, const Vector &direction, int flags, double time,
                   double nearDist, double farDist, const void *differentials, float w) {
  reset(Color(w));
  ids[0] = id0;
  ids[1] = id1;
  rayFlags |= flags;
  rayOrigin = origin;
  rawDirection = direction;
  spawnOrigin = origin;
  const float len = direction.length();
  unitDirection = len >= kMinDirectionLength ? direction / len : Vector(0.0f, 0.0f, 0.0f);
  nearT = nearDist;
  farT = farDist;
  rayTime = time;
  hitDiff[0] = hitDiff[1] = Vector(0.0f, 0.0f, 0.0f);
  const auto *given = static_cast<const Vector *>(differentials);
  for (int k = 0; k < 4; ++k) ownDiff[k] = given ? given[k] : Vector(0.0f, 0.0f, 0.0f);
  rayDifferentials = ownDiff;
}

LumoContext *RTRay::spawnRay(int kind, const Color *w, int flags, const Vector *offsetDir) {
  RTRay *child = callback ? callback->reserve() : nullptr;
  if (child) initSpawn(child, kind, w, flags, offsetDir);
  return child;
}

void RTRay::initSpawn(LumoContext *target, int kind, const Color *w, int flags, const Vector *offsetDir) {
  auto *child = dynamic_cast<RTRay *>(target);
  if (!child) {
    LumoContext::initSpawn(target, kind, w, flags, offsetDir);
    return;
  }
  const Color spawnWeight = w ? *w : Color(1.0f);
  const Vector offset = offsetDir ? *offsetDir : normal;
  child->currentObject = currentObject;
  child->threadData = threadData;
  child->renderer = renderer;
  child->sequenceData = sequenceData;
  child->ids[0] = ids[0];
  child->ids[1] = ids[1];
  child->rayTime = rayTime;
  child->ownDiff[2] = ownDiff[2];
  child->ownDiff[3] = ownDiff[3];
  child->media = media;
  child->root = root;
  child->rayFlags = int((uint32_t(rayFlags) & kInheritedFlags) | uint32_t(flags) | rtRaySpawned);
  child->rayLevel = rayLevel + 1;
  child->giBounce = giBounce | ((flags & rtRayDiffuseBounce) ? 1 : 0);
  child->stickyMark = stickyMark | ((flags & rtRayStickyClass) ? 1 : 0);
  if (flags & rtRayResetFilter) {
    child->filter = Color(1.0f);
    child->survival = 1.0f;
  } else {
    child->filter = filter * spawnWeight;
    child->survival = survival;
  }
  child->weight = spawnWeight;
  child->brdfDensity = kOpenDensity;
  child->probability = 1.0f;
  const float d = brdfDensity;
  child->carried = d >= 1.0f ? (d - 1.0f) / d * carried : 0.0f;
  const float bias = sequenceData ? sequenceData->params.options.ray_bias : 0.0f;
  child->spawnOrigin = hitPoint + offset * bias;
  child->excludedTag = hitFaceTag;
  child->nearT = double(float(hitDistance));
  child->ownDiff[0] = hitDiff[0];
  child->ownDiff[1] = hitDiff[1];
  child->rayDifferentials = child->ownDiff;
  child->parent = this;
  child->sample = sample;
  child->throughput = throughput;
  child->dimension = dimension + 1;
  child->spawnDims = kind;
  if (surfaceVolume) {
    // A child that leaves through the surface enters or leaves the medium
    // behind it.
    const double a = dotd(unitDirection, gnormal), b = dotd(offset, gnormal);
    if (a * b > 0.0) {
      const bool inward = a < 0.0 && b < 0.0;
      child->updateMedia(surfaceVolume, inward != (flipped != 0) ? 1 : -1, 1);
    }
  }
}

void RTRay::updateMedia(LumoVolume *volume, int delta, int modify) {
  if (!modify) {
    if (media && media->volume == volume) media->count += delta;
    return;
  }
  if (delta > 0) {
    // The spare entry is this context's only one: pushed twice it would
    // point at itself, so a second entry of its volume counts up instead.
    if (media == &ownMedium && ownMedium.volume == volume) {
      ++ownMedium.count;
      return;
    }
    ownMedium.next = media == &ownMedium ? ownMedium.next : media;
    ownMedium.volume = volume;
    ownMedium.value = volume ? volume->getIOR() : 1.0f;
    ownMedium.count = 1;
    media = &ownMedium;
    return;
  }
  if (!media) return;
  if (media->volume == volume) {
    if (media == &ownMedium && ownMedium.count > 1) --ownMedium.count;
    else media = media->next;
    return;
  }
  // Not the head: the head is copied into the spare entry, which links past
  // the removed entry (or ends the list when the volume is not in it), so
  // shared entries of parent contexts stay as they are.
  MediumEntry *found = media->next;
  while (found && found->volume != volume) found = found->next;
  if (media != &ownMedium) ownMedium = *media;
  ownMedium.next = found ? found->next : nullptr;
  media = &ownMedium;
}

float RTRay::nextSample() {
  ++dimension;
  return sampleComponent(0);
}

float RTRay::sampleComponent(int c) {
  const uint32_t seed = sample ? uint32_t(sample->seed) : 0;
  const uint32_t index = sample ? uint32_t(sample->sampleIndex) : 0;
  return lowDiscrepancySample(seed, index, uint32_t(dimension), uint32_t(c));
}

} // namespace LUtils
