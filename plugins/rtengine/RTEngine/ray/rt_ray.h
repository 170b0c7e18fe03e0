// RTRay: the real-time engine's shading context. The core's materials, BSDFs,
// lights and volumes receive it while a ray of the engine is shaded; it
// finishes hits, sets up camera rays, spawns secondary rays into the packet
// cache, keeps the ray's media and draws its low-discrepancy numbers. Every
// other operation is the core's LumoContext.
#pragma once

#include <cstdint>

#include "lumo/lumo_context.h"
#include "lumo/shading/dmc_sampler.h"
#include "utils/math/color.h"

namespace LUtils {

class RTRay;
struct SampleRecord;

// Reserves the context of a secondary ray (in the packet cache); the shading
// code commits or hands back what it reserved.
class RTRayCallback {
public:
  virtual RTRay *reserve() = 0;

protected:
  ~RTRayCallback() = default;
};

// Ray-class bits of an engine ray's flags.
enum RTRayFlag : int {
  rtRayReflection = 0x02,
  rtRayLightContinuation = 0x08,
  rtRayDiffuseBounce = 0x10,
  rtRayLightSample = 0x20,
  rtRaySpawned = 0x10000,
  rtRayResetFilter = 0x80000,
  rtRayStickyClass = 0x800000,
};

// Lives in a ray packet of one render thread; only that thread touches it.
// The core's fields carry the ray (rayOrigin, rawDirection, unitDirection,
// nearT, farT, the identifiers and rayTime as the third one, rayFlags), the
// bounce depth (rayLevel), the diffuse-bounce mark (giBounce), the hit side,
// the filter and spawn weight, the density (brdfDensity, with probability
// as its companion value), the medium list (media, with ownMedium as the
// spare entry) and the medium of the hit's BSDF (surfaceVolume); rayResult
// and shadeResult are the two colour blocks, shadeResult the shading result.
// The origin differentials are ownDiff, always.
class RTRay : public LumoContext, public PathVertex {
public:
  RTRay();

  // Miss (hitType 0): distance far, the point at the far end, both normals
  // against the ray, the origin differentials at the hit. Hit: the record
  // when given (else the hit already held), normals normalised, the back
  // side, and the differentials moved to the hit: carried along the ray for
  // type 2, otherwise projected onto the tangent plane along the ray (the
  // normal's cosine kept at least 0.0001 from zero).
  int finishHit(int hitType, const IntersectionData *record = nullptr, int reserved = 0) override;
  void reserved3() override {}
  // reset(weight), then the ray: flags ORed in, the spawn origin at the
  // origin, a unit direction (zero below a length of 1e-12), the origin
  // differentials copied (zero when none are given).
  void setRay(uint64_t id0, uint64_t id1, const Vector &origin, const Vector &direction, int flags, double time,
              double nearDist, double farDist, const void *differentials, float weight) override;
  // A context reserved through the callback and set up by initSpawn; null
  // without a callback.
  LumoContext *spawnRay(int kind, const Color *weight, int flags, const Vector *offsetDir) override;
  // modify 0: delta added to the head's count when the head holds volume.
  // modify 1, delta > 0: the spare entry (volume, count 1) in front, or one
  // more count when it already holds volume at the head. modify 1,
  // delta <= 0: volume leaves; entries of parent contexts are never changed.
  void updateMedia(LumoVolume *volume, int delta, int modify) override;
  // Sets child (an engine ray) up as a spawn of this one.
  void initSpawn(LumoContext *child, int kind, const Color *weight, int flags, const Vector *offsetDir) override;

  // The reset half of setRay: a camera-level ray with the given weight.
  void reset(const Color &weight);

  void setVertexTag(int n) override { vertexTag = n; }
  // The next dimension's number of the sample (the counter advances).
  float nextSample() override;
  // Component c of the current dimension's number.
  float sampleComponent(int c) override;

  // The hit point moved off the surface along the spawn's offset direction.
  Vector spawnOrigin{0.0f, 0.0f, 0.0f};
  int stickyMark = 0;
  // Tag of the face the ray leaves (never hit), and of the face hit.
  int excludedTag = 0;
  int hitFaceTag = 0;
  // Russian-roulette scale and the factor carried along density spawns.
  float survival = 1.0f;
  float carried = 1.0f;
  SampleRecord *sample = nullptr;
  RTRayCallback *callback = nullptr;
  Color contribution{0.0f};
  Color throughput{1.0f};
  // The low-discrepancy dimension of the next draw.
  int dimension = 0;
  // 1 when the traversal found a hit.
  int traced = 0;
  int vertexTag = 0;
};

} // namespace LUtils
