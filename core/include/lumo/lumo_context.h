// LumoContext: the shading context of one ray as the core traces it (flags,
// level, the ray, its results) and LumoThreadData, the per-render-thread
// record that owns a context and traces through the core. Header-only, so a
// library may hold contexts without linking the core.
//
// A context belongs to one render thread; nothing in it is locked. Distances
// are in scene units, the ray time in [0, 1) of the shutter interval.
#pragma once

#include <cstdint>

#include "core/include/lumo/geometry/intersection_data.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;
class LumoPluginRenderer;
class LumoSequenceData;

// Told when the shading result it belongs to is reset.
class ShadeResultChannels {
public:
  virtual void reset(int flag) = 0;

protected:
  ~ShadeResultChannels() = default;
};

// The colour, its transparency and two further colours of a shaded ray, and
// the channel object that goes with them.
struct ShadeResult {
  Color color{0.0f};
  Color transparency{1.0f};
  Color color2{0.0f};
  Color color3{1.0f};
  ShadeResultChannels *channels = nullptr;

  // flag 1: black, fully transparent (1, 1, 1), (0, 0, 0), (1, 1, 1); flag 0:
  // all four black.
  void reset(int flag) {
    const Color one(1.0f), zero(0.0f);
    color = zero;
    transparency = flag ? one : zero;
    color2 = zero;
    color3 = flag ? one : zero;
    if (channels) channels->reset(flag);
  }
};

// Where a camera ray's render-channel values go (the sample being built).
class LumoChannelWriter {
public:
  virtual void writeColor(int alias, const Color &value) = 0;
  virtual void writeFloat(int alias, float value) = 0;

protected:
  ~LumoChannelWriter() = default;
};

// One render thread's record: the second int is the thread index. The core
// makes one per render thread; it traces the thread's contexts.
class LumoThreadData {
public:
  virtual ~LumoThreadData() = default;
  virtual LumoContext *getContext() = 0;
  // Traces the context's ray through the renderer (LumoCore::traceRay with
  // the renderer's hooks); non-zero on a hit.
  virtual int trace(LumoContext &rc) = 0;

  int reserved = 0;
  int threadIndex = 0;
};

// Shading contexts of one render thread for plug-ins that set up and shade
// points of their own (displacement, probes). A context taken from the source
// belongs to the caller until it is released, on the same thread.
class LumoThreadContextSource {
public:
  virtual LumoContext *newShadeContext() = 0;
  virtual void releaseShadeContext(LumoContext *context) = 0;

protected:
  ~LumoThreadContextSource() = default;
};

// Operations keep this order (destructor first). A plug-in shading a point of
// its own calls clear, then setRay, sets skipTag to 0, fills a hit record and
// hands it over with finishHit(1, &record, 0).
class LumoContext {
public:
  // Ray flags.
  static constexpr int flagReflection = 0x2;
  static constexpr int flagRefraction = 0x4;
  static constexpr int flagGI = 0x10;
  // An excluded ray still sees the environment.
  static constexpr int flagExcludedSeesEnvironment = 0x8000;
  // Object exclusion neither stores nor finds anything for this ray.
  static constexpr int flagNoExclusion = 0x400000;

  LumoContext() = default;
  LumoContext(const LumoContext &) = default;
  LumoContext &operator=(const LumoContext &) = default;
  virtual ~LumoContext() = default;

  // 1. Binds the context to its thread, renderer and sequence, then clear.
  virtual void init(LumoThreadData *td, LumoPluginRenderer *r, LumoSequenceData *sd) {
    threadData = td;
    renderer = r;
    sequenceData = sd;
    clear();
  }
  // 2. Finishes a trace. hitType 0 is a miss: no object, distance far, the
  // point at the far end, both normals against the ray. Otherwise the context
  // takes the record (when given): normalised normals, the back side where
  // the geometric normal faces along the ray, the base triangle's edges as
  // tangents where the record has none, and the ray differentials moved to
  // the hit (type 2: carried along the ray, else projected onto the tangent
  // plane). The third argument is unused.
  virtual int finishHit(int hitType, const IntersectionData *record = nullptr, int reserved = 0) {
    (void)reserved;
    flipped = 0;
    this->hitType = hitType;
    const Vector *diff = static_cast<const Vector *>(rayDifferentials);
    if (hitType == 0) {
      hit = IntersectionData();
      currentObject = nullptr;
      hitDistance = farT;
      hitPoint = rayOrigin + rawDirection * float(farT);
      normal = gnormal = -unitDirection;
      backSide = 0;
      dPdu = dPdv = Vector(0.0f, 0.0f, 0.0f);
      hitDiff[0] = diff ? diff[0] : Vector(0.0f, 0.0f, 0.0f);
      hitDiff[1] = diff ? diff[1] : Vector(0.0f, 0.0f, 0.0f);
      return 0;
    }
    if (record) hit = *record;
    currentObject = hit.primitive;
    hitDistance = hit.distance;
    hitPoint = hit.point;
    normal = normalize(hit.normal);
    gnormal = normalize(hit.gnormal);
    const double d = double(gnormal.x) * unitDirection.x + double(gnormal.y) * unitDirection.y +
                     double(gnormal.z) * unitDirection.z;
    backSide = d > 0.0 ? 1 : 0;
    const Vector zero(0.0f, 0.0f, 0.0f);
    dPdu = hit.dPdu != zero ? hit.dPdu : Vector(hit.baseTriangle[3], hit.baseTriangle[4], hit.baseTriangle[5]);
    dPdv = hit.dPdv != zero ? hit.dPdv : Vector(hit.baseTriangle[6], hit.baseTriangle[7], hit.baseTriangle[8]);
    const float t = float(hitDistance) * rawDirection.length();
    // Near-grazing hits keep a finite projection.
    const double dc = d >= 0.0 ? (d < 1e-4 ? 1e-4 : d) : (d > -1e-4 ? -1e-4 : d);
    for (int k = 0; k < 2; ++k) {
      const Vector p = diff ? diff[k] + diff[2 + k] * t : zero;
      hitDiff[k] = hitType == 2 ? p : p - unitDirection * float(double(dotf(p, gnormal)) / dc);
    }
    return hitType;
  }
  // 3.
  virtual void reserved3() {}
  // 4. A fresh camera-level context: no ray, no parent, results reset.
  virtual void clear() {
    rayFlags = 0;
    rayLevel = 0;
    parent = nullptr;
    root = this;
    currentObject = nullptr;
    shadeResult.reset(1);
    rayResult.reset(1);
    nearT = 0.0;
    farT = 1e18;
    hitDistance = 1e18;
    rayTime = 0.0;
    rayDifferentials = nullptr;
    skipTag = ~uint64_t(0);
    footprint[0] = footprint[1] = 0.0f;
    for (Vector &v : differences) v = Vector(0.0f, 0.0f, 0.0f);
    finishHit(0);
    nextStamp();
  }
  // 5. Sets the ray: two identifiers, the ray, its flags, its time (the third
  // identifier), its interval, optional differentials and its weight.
  virtual void setRay(uint64_t id0, uint64_t id1, const Vector &origin, const Vector &direction, int flags,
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
  // 6.
  virtual LumoContext *newSameContext() { return nullptr; }
  // 7. Spawning comes with shading.
  virtual LumoContext *spawnRay(int, float, int, const Vector *) { return nullptr; }
  // 8. Traces the ray set with setRay; non-zero on a hit.
  virtual int traceCurrentRay() { return threadData ? threadData->trace(*this) : 0; }
  // 9. Traces a ray from origin along direction within [near, far].
  virtual int traceRay(const Vector &origin, const Vector &direction, int flags, double nearDist, double farDist) {
    setRay(ids[0], ids[1], origin, direction, flags, rayTime, nearDist, farDist, nullptr, rayWeight);
    return traceCurrentRay();
  }
  // 10. Traces the segment between two points.
  virtual int traceRay(const Vector &from, const Vector &to, int flags) {
    return traceRay(from, to - from, flags, 0.0, 1.0);
  }
  // 11 to 24: tracing shortcuts and shading services that come with the
  // geometry and shading stages.
  virtual int traceUnitRay(const Vector &, const Vector &, int) { return 0; }
  virtual int traceDir(const Vector &, int) { return 0; }
  virtual int traceDir(const Vector &, int, double) { return 0; }
  virtual int traceUnitDir(const Vector &, int) { return 0; }
  virtual Color evalLight() { return Color(0.0f); }
  virtual Color evalDiffuse() { return Color(0.0f); }
  virtual void *getGBufferFragment() { return nullptr; }
  virtual float getDMCValue() { return 0.5f; }
  virtual void updateMedia(void *, int, int) {}
  virtual void *currentVolume() { return nullptr; }
  virtual float getRelativeIOR() { return 1.0f; }
  virtual int isFilteringRequired() { return 0; }
  virtual void flipNormal() {}
  virtual void initSpawn(LumoContext *, int, float, int, const Vector *) {}

  int getRayFlags() const { return rayFlags; }
  int getRenderThreadIndex() const { return threadData ? threadData->threadIndex : 0; }
  // A new shade stamp: never zero, new for every shading step of the thread.
  void nextStamp() {
    if (++shadeStamp == 0) shadeStamp = 1;
  }

  LumoThreadData *threadData = nullptr;
  LumoPluginRenderer *renderer = nullptr;
  LumoSequenceData *sequenceData = nullptr;
  int rayFlags = 0;
  int rayLevel = 0;
  uint32_t shadeStamp = 0;
  LumoContext *parent = nullptr;
  LumoContext *root = this;
  void *currentObject = nullptr;
  ShadeResult shadeResult;
  ShadeResult rayResult;
  LumoChannelWriter *channelWriter = nullptr;
  uint64_t ids[2] = {0, 0};
  Vector rayOrigin{0.0f, 0.0f, 0.0f};
  Vector rawDirection{0.0f, 0.0f, 1.0f};
  Vector unitDirection{0.0f, 0.0f, 1.0f};
  double nearT = 0.0;
  double farT = 1e18;
  double hitDistance = 1e18;
  double rayTime = 0.0;
  const void *rayDifferentials = nullptr;
  float rayWeight = 1.0f;
  // Image-plane position of the camera ray, in pixels.
  float imageX = 0.0f;
  float imageY = 0.0f;

  // Hit side, written by finishHit. `hit` is the record taken (face index,
  // weights, tag, primitive, shade data and instance); the vectors are world
  // space, normals unit length.
  IntersectionData hit;
  int hitType = 0;  // 0 none, 1 surface, 2 differentials carried without projection
  Vector hitPoint{0.0f, 0.0f, 0.0f};
  Vector normal{0.0f, 0.0f, 1.0f};   // shading normal
  Vector gnormal{0.0f, 0.0f, 1.0f};  // geometric normal
  int backSide = 0;                  // the geometric normal faces along the ray
  int flipped = 0;
  Vector dPdu{0.0f, 0.0f, 0.0f};  // the two surface tangents
  Vector dPdv{0.0f, 0.0f, 0.0f};
  // dP/dx and dP/dy at the hit. rayDifferentials, when set, points at four
  // vectors: dP/dx, dP/dy, dD/dx, dD/dy at the origin.
  Vector hitDiff[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  // Tag of the face the ray leaves, never hit by it; ~0 for none.
  uint64_t skipTag = ~uint64_t(0);
  // Texture footprint pair and the four difference vectors of a point a
  // displacement shader evaluates.
  float footprint[2] = {0.0f, 0.0f};
  Vector differences[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

} // namespace LUtils
