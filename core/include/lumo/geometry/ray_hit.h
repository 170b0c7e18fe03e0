// The core's ray records: RayHit for one ray and RayBundle for rays held as
// parallel arrays. Primitives read the ray and write the nearest hit into it.
#pragma once

#include <cstdint>

#include "utils/math/vector.h"

namespace LUtils {

class GenericPrimitive;
class LumoContext;

// Face and skip tags pack (primitive id << 32) | face index, so two tags are
// equal only for the same face of the same primitive.
inline uint64_t makeFaceTag(int primitiveId, int faceIndex) {
  return (uint64_t(uint32_t(primitiveId)) << 32) | uint32_t(faceIndex);
}

// One ray and its nearest hit so far. Distances are in units of the direction's
// length along the ray; a hit at distance t must lie strictly between the two
// bounds (either order) and strictly before hitDist. Time is normalised to the
// frame: 0 at the first motion sample, 1 at the last. Owned by the tracing
// thread; primitives write only the hit fields.
struct RayHit {
  Vector origin;
  Vector direction;
  double minDist;
  double maxDist;
  float time;
  double hitDist;            // nearest hit so far; start it at maxDist or larger
  GenericPrimitive *hitPrim; // null while nothing was hit
  float w0, w1, w2;          // barycentric weights of the hit face's corners 0, 1, 2
  int hitID;                 // id of the hit primitive
  int skipID;                // a primitive with this id is never hit; -1 for none
  int threadIndex;           // the render thread tracing this ray
  int faceIndex;             // face of the hit primitive, where it has faces
  uint64_t faceTag;          // tag of the hit face (a stored triangle's names it: RayServerTriangle)
  uint64_t skipTag;          // a face with this tag is never hit; ~0 for none
  // A stored triangle with this id is never hit either (-1: none): the face
  // of a light that the light's own shadow ray aims at, which passes it.
  int skipTargetID = -1;
  // The shading context tracing the ray (its flags and sequence), for
  // primitives that only some kinds of ray meet; null where no context traces.
  const LumoContext *context = nullptr;

  // A fresh ray with no hit, nothing skipped and the search range between
  // minD and maxD.
  void init(const Vector &o, const Vector &d, double minD, double maxD, float t = 0.0f, int thread = 0) {
    origin = o;
    direction = d;
    minDist = minD;
    maxDist = maxD;
    time = t;
    hitDist = maxD > minD ? maxD : minD;
    hitPrim = nullptr;
    w0 = w1 = w2 = 0.0f;
    hitID = -1;
    skipID = -1;
    threadIndex = thread;
    faceIndex = -1;
    faceTag = ~uint64_t(0);
    skipTag = ~uint64_t(0);
    skipTargetID = -1;
    context = nullptr;
  }
  // Whether a stored triangle of this id is skipped.
  bool skipsTriangle(int id) const { return id == skipID || id == skipTargetID; }
};

// Rays as parallel arrays of `count` entries, owned by the caller (the camera
// sampler). `current` is the ray being shaded; the hit fill and normal queries
// read that entry. All rays of a bundle belong to one render thread.
struct RayBundle {
  int count;
  int current;
  int threadIndex;
  Vector *origin;
  Vector *direction;
  double *minDist;
  double *maxDist;
  float *time;
  double *hitDist;
  GenericPrimitive **hitPrim;
  float *w0, *w1, *w2;
  int *hitID;
  int *skipID;
  int *faceIndex;
  uint64_t *faceTag;
  uint64_t *skipTag;

  // Ray i as a RayHit, and the hit fields of a RayHit back into entry i.
  void load(int i, RayHit &r) const {
    r.origin = origin[i];
    r.direction = direction[i];
    r.minDist = minDist[i];
    r.maxDist = maxDist[i];
    r.time = time[i];
    r.hitDist = hitDist[i];
    r.hitPrim = hitPrim[i];
    r.w0 = w0[i];
    r.w1 = w1[i];
    r.w2 = w2[i];
    r.hitID = hitID[i];
    r.skipID = skipID[i];
    r.threadIndex = threadIndex;
    r.faceIndex = faceIndex[i];
    r.faceTag = faceTag[i];
    r.skipTag = skipTag[i];
    r.skipTargetID = -1;
    r.context = nullptr;
  }
  void store(int i, const RayHit &r) {
    hitDist[i] = r.hitDist;
    hitPrim[i] = r.hitPrim;
    w0[i] = r.w0;
    w1[i] = r.w1;
    w2[i] = r.w2;
    hitID[i] = r.hitID;
    faceIndex[i] = r.faceIndex;
    faceTag[i] = r.faceTag;
  }
};

// The arrays of a bundle of up to N rays, held by value, and the RayBundle
// over them: what a caller that makes its bundles on the stack owns.
template <int N> struct RayBundleArrays {
  Vector origin[N], direction[N];
  double minDist[N], maxDist[N], hitDist[N];
  float time[N], w0[N], w1[N], w2[N];
  GenericPrimitive *hitPrim[N];
  int hitID[N], skipID[N], faceIndex[N];
  uint64_t faceTag[N], skipTag[N];

  // The bundle of the first `count` entries, traced on `thread`.
  RayBundle bundle(int count, int thread) {
    return RayBundle{count,   0,  thread, origin, direction, minDist, maxDist,   time,    hitDist,
                     hitPrim, w0, w1,     w2,     hitID,     skipID,  faceIndex, faceTag, skipTag};
  }
  // Entry i as the ray r, with r's hit so far.
  void set(int i, const RayHit &r) {
    origin[i] = r.origin;
    direction[i] = r.direction;
    minDist[i] = r.minDist;
    maxDist[i] = r.maxDist;
    time[i] = r.time;
    skipID[i] = r.skipID;
    skipTag[i] = r.skipTag;
    RayBundle b = bundle(N, 0);
    b.store(i, r);
  }
};

} // namespace LUtils
