// LumoContext: the shading context of one ray as the core traces it (flags,
// level, the ray, its results) and LumoThreadData, the per-render-thread
// record that owns a context and traces through the core. Header-only, so a
// library may hold contexts without linking the core.
//
// A context belongs to one render thread; nothing in it is locked. Distances
// are in scene units, the ray time in [0, 1) of the shutter interval.
#pragma once

#include <cstdint>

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

// Operations keep this order (destructor first).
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
  // 2. Finishes a trace; hitType 0 is a miss: no object, distance far.
  virtual int finishHit(int hitType) {
    if (hitType == 0) {
      currentObject = nullptr;
      hitDistance = farT;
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
};

} // namespace LUtils
