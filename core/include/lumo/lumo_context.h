// LumoContext: the shading context of one ray as the core traces it (flags,
// level, the ray, its results) and LumoThreadData, the per-render-thread
// record that owns a context and traces through the core. The operations (the
// hit side, spawning, tracing shortcuts, light and GI, the deterministic
// sampler, media) are the core's bodies in liblumo.
//
// A context belongs to one render thread; nothing in it is locked. Distances
// are in scene units, the ray time in [0, 1) of the shutter interval.
#pragma once

#include <cstdint>

#include "lumo/geometry/intersection_data.h"
#include "lumo/shading/volume.h"
#include "utils/math/math.h"

namespace LUtils {

class BRDFSampler;
class BSDFSampler;
class LumoContext;
class LumoPluginRenderer;
class LumoSequenceData;
class Fragment;

// A ray: origin and direction (not necessarily unit length).
struct LumoRay {
  Vector origin{0.0f, 0.0f, 0.0f};
  Vector direction{0.0f, 0.0f, 1.0f};
};

// Told when the shading result it belongs to is reset.
class ShadeResultChannels {
public:
  virtual void reset(int flag) = 0;

protected:
  ~ShadeResultChannels() = default;
};

// The colour, its transparency and two further colours of a shaded ray, and
// the channel object that goes with them: color2 is the result alpha (the
// surface's coverage), color3 the alpha transparency (what the alpha channel
// sees through; equal to the transparency unless a material sets it apart).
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
// writeColor and writeFloat set a channel by alias; addColor adds to one: the
// render elements of the shading are sums over the surfaces a camera sample
// sees, each weighted by what reaches it. Values are linear colours, depths in scene
// units, screen motion in pixels.
class LumoChannelWriter {
public:
  virtual void writeColor(int alias, const Color &value) = 0;
  virtual void writeFloat(int alias, float value) = 0;
  virtual void addColor(int alias, const Color &value) { writeColor(alias, value); }
  // The first hit's camera-space depth: negative in front of the camera.
  virtual void writeCameraDepth(float /*z*/) {}
  // The first hit's motion over the frame: image pixels in x (right) and y
  // (down), the change of its camera-space depth in z.
  virtual void writeVelocity(const Vector & /*motion*/) {}
  // Scales the elements that carry light as the image's colour is scaled
  // (the camera's colour multiplier).
  virtual void scaleLight(const Color & /*factor*/) {}

  // The channels kept, as bits (alias - 100) of the aliases 100 to 163
  // (RenderChannelAlias): the shading computes no element nobody keeps. A
  // plain word, read at every shading point. Set by the writer's maker.
  uint64_t kept = 0;

protected:
  ~LumoChannelWriter() = default;
};

class LumoThreadContextSource;

// One render thread's record: the second int is the thread index. The core
// makes one per render thread; it traces the thread's contexts.
class LumoThreadData {
public:
  virtual ~LumoThreadData() = default;
  virtual LumoContext *getContext() = 0;
  // Traces the context's ray through the renderer (LumoCore::traceRay with
  // the renderer's hooks); non-zero on a hit.
  virtual int trace(LumoContext &rc) = 0;
  // The thread's pool of spare contexts, from which spawned and sample
  // contexts come; null: the thread spawns nothing.
  virtual LumoThreadContextSource *getContextSource() { return nullptr; }

  int reserved = 0;
  int threadIndex = 0;
  // The last shade stamp handed to a context of the thread.
  uint32_t lastStamp = 0;
};

// Shading contexts of one render thread for plug-ins that set up and shade
// points of their own (displacement, probes). A context taken from the source
// belongs to the caller until it is released, on the same thread.
class LumoThreadContextSource {
public:
  virtual LumoContext *newShadeContext() = 0;
  virtual void releaseShadeContext(LumoContext *context) = 0;
  // A context for initSpawn, which sets it whole: a source may hand it out
  // as its last use left it (no clear). Released as newShadeContext's.
  virtual LumoContext *newSpawnContext() { return newShadeContext(); }

protected:
  ~LumoThreadContextSource() = default;
};

// Operations keep this order (destructor first). A plug-in shading a point of
// its own calls clear, then setRay, sets skipTag to 0, fills a hit record and
// hands it over with finishHit(1, &record, 0).
class LumoContext {
public:
  // Ray flags (rayFlags, setRay, spawnRay): one word, each bit a kind of ray
  // or a request to the shaders. The one list of them: plug-ins, the core and
  // the front end name the bits from here.
  enum RayFlag : int {
    // A camera ray; matte surfaces shade it as matte.
    flagCamera = 1 << 0,
    flagReflection = 1 << 1,
    flagRefraction = 1 << 2,
    // A shadow ray: it only asks for transparency.
    flagShadow = 1 << 3,
    // A ray gathering indirect (GI) light.
    flagGI = 1 << 4,
    // Take no glossy samples (reflective models answer 0 samples).
    flagNoSampling = 1 << 5,
    // Lights take their soft-shadow samples even in the prepass (sampling mode 3).
    flagPrepassLightSamples = 1 << 8,
    // A ray inside a subsurface-scattering evaluation.
    flagSubsurface = 1 << 11,
    // A glossy or translucent sample ray: lights answer their smooth form.
    flagSmoothLights = 1 << 12,
    // An excluded ray still sees the environment.
    flagExcludedSeesEnvironment = 1 << 15,
    // A point a displacement texture is evaluated at: no ray was traced to it.
    flagDisplacement = 1 << 17,
    // The path went through an irradiance-map or subsurface prepass sample.
    flagPrepassPath = 1 << 18,
    // Subsurface scattering without GI inside.
    flagNoScatterGI = 1 << 21,
    // No per-thread caching and no object exclusion for this ray.
    flagNoExclusion = 1 << 22,
    flagNoCaching = flagNoExclusion,
    // Surfaces with a back colour shade this ray with it.
    flagBackColor = 1 << 23,
    // Light surfaces are opaque to this ray.
    flagOpaqueLights = 1 << 24,
    // A photon ray that wants the emission densities of its light.
    flagEmissionDensities = 1 << 26,
    // The raw colour of a surface, without lighting.
    flagRawColor = 1 << 27,
    // A ray that gathers indirect light in any way.
    maskIndirect = flagGI | flagNoSampling | flagSmoothLights | flagPrepassPath,
    // Child-context flags of the shading plug-ins: each child still sees the
    // environment when excluded; glossy and translucent ones see smooth lights.
    childDiffuseGI = flagExcludedSeesEnvironment | flagGI,
    childGlossyReflection = flagExcludedSeesEnvironment | flagSmoothLights | flagReflection,
    childMirror = flagExcludedSeesEnvironment | flagReflection,
    childRefraction = flagExcludedSeesEnvironment | flagRefraction,
    childTranslucency = flagExcludedSeesEnvironment | flagSmoothLights | flagRefraction,
    childVolumeSample = flagBackColor | flagExcludedSeesEnvironment,
    // Photon paths of the bidirectional engine, which keeps bit 16 for its own
    // photons.
    photonEmission = flagEmissionDensities | 1 << 16 | flagCamera,
    photonBounce = 1 << 16 | flagExcludedSeesEnvironment | flagNoSampling | flagGI | flagReflection | flagCamera,
    photonEmissionLight = flagEmissionDensities | flagCamera,
    photonLight = flagReflection | flagCamera,
  };
  // Sampling modes: 0 final image, 3 prepass (no glossy samples, no toon lines).
  enum SamplingMode : int {
    samplingFinal = 0,
    samplingPrepass = 3,
  };
  // Ray classes: 0 camera, 1 secondary, 2 sample rays of lights and
  // textures, 3 volume and prepass sample rays.
  enum RayClass : int {
    rayClassSample = 2,
    rayClassVolume = 3,
  };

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
  virtual int finishHit(int hitType, const IntersectionData *record = nullptr, int reserved = 0);
  // 3.
  virtual void reserved3() {}
  // 4. A fresh camera-level context: no ray, no parent, results reset.
  virtual void clear();
  // 5. Sets the ray: two identifiers, the ray, its flags, its time (the third
  // identifier), its interval, optional differentials and its weight.
  virtual void setRay(uint64_t id0, uint64_t id1, const Vector &origin, const Vector &direction, int flags, double time,
                      double nearDist, double farDist, const void *differentials, float weight);
  // 6. A copy of this context (same ray, hit and state) from the thread's
  // pool, for probes of the same point; give it back with release.
  virtual LumoContext *newSameContext();
  // 7. A child context for a secondary ray from the hit point: dims sample
  // dimensions its sampler draws (1, 2, 3 or 5), weight its filter colour
  // (null: white), flags its ray flags, dir the normal or direction the ray
  // leaves along (null: the shading normal). Null when the thread has no
  // pool or the depth limit is reached. Give it back with release.
  virtual LumoContext *spawnRay(int dims, const Color *weight, int flags, const Vector *dir);
  // 8. Traces the ray set with setRay; non-zero on a hit.
  virtual int traceCurrentRay() { return threadData ? threadData->trace(*this) : 0; }
  // 9. Traces a ray from origin along direction within [near, far]. A shadow
  // context (flagShadow) collects transmitted and opacity through the
  // surfaces it passes.
  virtual int traceRay(const Vector &origin, const Vector &direction, int flags, double nearDist, double farDist) {
    setRay(ids[0], ids[1], origin, direction, flags, rayTime, nearDist, farDist, rayDifferentials, rayWeight);
    return traceCurrentRay();
  }
  // 10. Traces the segment between two points.
  virtual int traceRay(const Vector &from, const Vector &to, int flags) {
    return traceRay(from, to - from, flags, 0.0, 1.0);
  }
  // 11. Traces ray over [start, end] of its parameter, skipping the face
  // tag; the colour it brings back. Afterwards transmitted and opacity hold
  // what passed and what blocked it.
  virtual Color traceUnitRay(const LumoRay &ray, double start, double end, uint64_t tag);
  // 12, 13. The colour seen from the hit point along dir (the context's
  // flags), over [0, 1e18] or [0, farDist].
  virtual Color traceDir(const Vector &dir);
  virtual Color traceDir(const Vector &dir, double farDist);
  // 14. The same from the ray origin along a unit direction over [nearDist, farDist].
  virtual Color traceUnitDir(const Vector &dir, double nearDist, double farDist);
  // 15. Direct light at the hit through brdf (the global light manager's).
  virtual Color evalLight(BRDFSampler &brdf);
  // 16. Diffuse irradiance at the hit about the diffuse normal (the global
  // light manager's GI); lights carry pi, so a Lambert surface of
  // reflectance rho reflects rho times it.
  virtual Color evalDiffuse();
  // 17. The render-channel record of the current camera sample, or null.
  virtual Fragment *getGBufferFragment() { return gbufferFragment; }
  // 18. The next value of the deterministic sampler for this context, in [0, 1).
  virtual float getDMCValue();
  // 19. Enters (delta 1) or leaves (delta -1) volume's medium; modify 0
  // only looks at what would change.
  virtual void updateMedia(LumoVolume *volume, int delta, int modify);
  // 20. The medium the ray travels in, or null.
  virtual LumoVolume *currentVolume();
  // 21. The index of refraction across the surface: the object's medium
  // over the one outside it, on either side of the surface.
  virtual float getRelativeIOR();
  // 22. Non-zero when texture lookups of this ray should filter.
  virtual int isFilteringRequired();
  // 23. Turns the normals over and toggles flipped.
  virtual void flipNormal();
  // 24. Sets child up as a spawn of this context (see spawnRay): every
  // field a clear would reset, whatever the child held before.
  virtual void initSpawn(LumoContext *child, int dims, const Color *weight, int flags, const Vector *dir);

  // The names the shading plug-ins use for spawnRay.
  LumoContext *newChildContext(int dims, const Color &weight, int flags, const Vector &dir) {
    return spawnRay(dims, &weight, flags, &dir);
  }
  LumoContext *newSpawnContext(int dims, const Color *weight, int flags, const Vector *dir) {
    return spawnRay(dims, weight, flags, dir);
  }
  LumoContext *newSampleContext(int dims, const Color &weight, int flags, const Vector *dir) {
    return spawnRay(dims, &weight, flags, dir);
  }
  // The child of a sampling loop of the core's sampler (a light's shadow
  // rays, the GI rays of a point), which keys it before each sample and sets
  // each ray it traces with setRay: the context newSampleContext would give,
  // without what the loop and the trace set before anything reads it (the
  // ray, the record of the hit it leaves, the sampler keys). Of the parent's
  // hit it keeps what a ray leaving it needs: the object's id and the face
  // it skips. A context of a type of its own spawns it by spawnRay.
  LumoContext *newLoopContext(int dims, const Color &weight, int flags, const Vector *dir);
  // Gives a spawned, sample or same context back to its thread's pool.
  void release();
  void releaseContext() { release(); }
  // Direct light through the BRDF of a BSDF sampler for the hit's side, the
  // normals turned towards the viewer first on a back-side hit; black for a
  // side with nothing active.
  Color evalLight(BSDFSampler &bsdf);
  float getRandom() { return getDMCValue(); }
  int isFiltering() { return isFilteringRequired(); }
  // Traces the segment origin + t * toEnd, t in [0, 1], at time; the colour.
  Color traceSegment(const Vector &origin, const Vector &toEnd, double time);
  // Starts a photon's ray: setRay with a colour weight (null: white) held
  // as photon power's scale.
  void startRay(uint64_t id0, uint64_t id1, const LumoRay &ray, int flags, double time, double nearDist, double farDist,
                const void *differentials, const Color *weight);
  // Sets the ray direction of a child before the core traces it: BRDF
  // children (setupContext) are traced from rayOrigin along unitDirection
  // over [nearT, farT]; light sample contexts along lightVector.
  void setDirection(const Vector &d) {
    rawDirection = d;
    const float len = d.length();
    unitDirection = len > 0.0f ? d / len : d;
  }
  // The direction differentials of the context's own ray (dD/dx, dD/dy),
  // written by lights and BRDFs before tracing.
  Vector *directionDifferentials() { return ownDiff + 2; }
  Color &resultColor() { return shadeResult.color; }
  Color &resultTransparency() { return shadeResult.transparency; }
  Color &resultAlpha() { return shadeResult.color2; }
  Color &resultAlphaTransparency() { return shadeResult.color3; }

  int getRayFlags() const { return rayFlags; }
  int getRenderThreadIndex() const { return threadData ? threadData->threadIndex : 0; }
  // A new shade stamp: never zero, new for every shading step of the thread
  // (its contexts draw from one counter, so caches keyed by thread, depth
  // and stamp never take one context's entry for another's). A context of
  // no thread counts on its own.
  void nextStamp() {
    uint32_t &counter = threadData ? threadData->lastStamp : shadeStamp;
    if (++counter == 0) counter = 1;
    shadeStamp = counter;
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
  // The render id of the object hit (its shade data's render id), 0 without
  // a hit.
  int hitObjectId = 0;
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
  int hitType = 0; // 0 none, 1 surface, 2 differentials carried without projection
  Vector hitPoint{0.0f, 0.0f, 0.0f};
  Vector normal{0.0f, 0.0f, 1.0f};  // shading normal
  Vector gnormal{0.0f, 0.0f, 1.0f}; // geometric normal
  int backSide = 0;                 // the geometric normal faces along the ray
  int flipped = 0;
  Vector dPdu{0.0f, 0.0f, 0.0f}; // the two surface tangents
  Vector dPdv{0.0f, 0.0f, 0.0f};
  // dP/dx and dP/dy at the hit. rayDifferentials, when set, points at four
  // vectors: dP/dx, dP/dy, dD/dx, dD/dy at the origin.
  Vector hitDiff[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  // Tag of the face the ray leaves, never hit by it; ~0 for none.
  uint64_t skipTag = ~uint64_t(0);
  // The ray-server id of the face a shadow ray aims at, never hit by it
  // either (-1: none): a light's own face, which passes the light's rays.
  int skipTargetID = -1;
  // Texture footprint pair and the four difference vectors of a point a
  // displacement shader evaluates.
  float footprint[2] = {0.0f, 0.0f};
  Vector differences[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

  // Shading side. Ray: the filter (product of the spawn weights since the
  // camera: how much this ray counts in the image; plug-ins may scale it for
  // a call and restore it) and the weight of the spawn that made it; the
  // density of the direction the BRDF sampled (2 pi scale; camera and
  // delta rays 1e18, so their MIS weight is 1); probability and importance.
  Color filter{1.0f};
  Color weight{1.0f};
  // The diffuse colour the caller of evalDiffuse multiplies its answer by,
  // where it says (white otherwise): a GI path that goes on by Russian
  // roulette goes on with the odds of its largest component.
  Color gatherColor{1.0f};
  float brdfDensity = 1e18f;
  float probability = 1.0f;
  float importance = 1.0f;
  // The context's own differentials (dP/dx, dP/dy, dD/dx, dD/dy): spawns
  // point rayDifferentials here.
  Vector ownDiff[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  // Surface: the normal after bump mapping and the one diffuse light uses
  // (both the shading normal after finishHit), the shade instance, the
  // material's surface properties (a PluginBase answering 0xFFFF0003) and
  // the hit's shade data.
  Vector bumpedNormal{0.0f, 0.0f, 1.0f};
  Vector diffuseNormal{0.0f, 0.0f, 1.0f};
  void *shadeInstance = nullptr;
  void *surfaceProperties = nullptr;
  void *hitSurfaceData = nullptr;
  // The volume behind the surface being shaded (its BSDF's getVolume),
  // entered by refraction and transparency children on a front hit, left on
  // a back hit.
  LumoVolume *surfaceVolume = nullptr;
  // Results besides shadeResult: the camera sample's render-channel record
  // and whether materials must compute the alpha.
  Fragment *gbufferFragment = nullptr;
  int alphaFlag = 0;
  // State: sampling mode (samplingFinal, samplingPrepass), ray class, the
  // hit-kind bits (two low bits; 2: no shadow bias), diffuse depth (GI
  // bounces on the path), the GI-bounce mark, the light-evaluation word
  // (non-zero while lights are evaluated for an irradiance sample), the
  // cache index of texture caches, the sample dimensions of the spawn.
  int samplingMode = samplingFinal;
  int rayClass = 0;
  int hitKind = 0;
  int diffuseDepth = 0;
  int giBounce = 0;
  int lightEvaluation = 0;
  int cacheIndex = 0;
  int spawnDims = 0;
  // Shadow and sample rays: the light vector the segment runs along, what
  // passed through the surfaces on the way, and what blocked it.
  Vector lightVector{0.0f, 0.0f, 0.0f};
  Color transmitted{1.0f};
  Color opacity{0.0f};
  // Photons: the power carried and the emission record of the light left
  // (area density, direction density on the 2 pi scale, emitting normal).
  Color photonPower{0.0f};
  float emissionAreaDensity = 1e18f;
  float emissionDirectionDensity = 1e18f;
  Vector emissionNormal{0.0f, 0.0f, 0.0f};
  // Media the ray is inside (innermost first) and the entry this context
  // owns for its own step into a medium.
  MediumEntry *media = nullptr;
  MediumEntry ownMedium;
  // Deterministic sampler: the path key (the pixel and the samplers that
  // chose the path's steps, the same for all of a pixel's paths that took
  // the same kinds of step), the path's index among those paths (the camera
  // sample's index in its pixel, then at each sampling step index times the
  // samples taken there plus the sample's own, so that a step's values are
  // stratified over all of the pixel's paths), the stream key and index of
  // the current sample, and the next dimension getDMCValue draws.
  uint32_t pathKey = 0;
  uint32_t pathIndex = 0;
  uint32_t dmcKey = 0;
  uint32_t dmcIndex = 0;
  int dmcDim = 0;
  // The sampler's value of dimension dim of the current sample (the stream
  // dmcKey, index dmcIndex), as dmcValue gives it.
  float dmcValueOf(uint32_t dim) const;
  // The value the last pair of dimensions drawn left for its other
  // dimension (stream, index and dimension), which dmcValueOf made with the
  // first: the two share their shuffled index.
  mutable uint32_t dmcPairKey = 0, dmcPairIndex = 0, dmcPairDim = ~0u;
  mutable float dmcPairValue = 0.0f;
  // Set while the context is out of its thread's pool.
  int pooled = 0;

  // Resets the shading side to a camera ray's state.
  void clearShading() {
    filter = weight = gatherColor = Color(1.0f);
    brdfDensity = 1e18f;
    probability = importance = 1.0f;
    for (Vector &v : ownDiff) v = Vector(0.0f, 0.0f, 0.0f);
    surfaceProperties = nullptr;
    surfaceVolume = nullptr;
    gbufferFragment = nullptr;
    channelWriter = nullptr;
    alphaFlag = 0;
    samplingMode = samplingFinal;
    rayClass = hitKind = diffuseDepth = giBounce = lightEvaluation = cacheIndex = spawnDims = 0;
    lightVector = Vector(0.0f, 0.0f, 0.0f);
    transmitted = Color(1.0f);
    opacity = Color(0.0f);
    photonPower = Color(0.0f);
    emissionAreaDensity = emissionDirectionDensity = 1e18f;
    emissionNormal = Vector(0.0f, 0.0f, 0.0f);
    media = nullptr;
    dmcKey = dmcIndex = 0;
    dmcDim = 0;
  }
};

} // namespace LUtils
