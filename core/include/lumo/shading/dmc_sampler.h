// The deterministic Monte Carlo sampler: adaptive sampling of a colour by
// scrambled low-discrepancy values, keyed by the pixel, the camera sample,
// the sampler id, the ray depth and the dimension, so a render gives the same
// values for any thread count. One per render, shared by all render threads
// (LumoSequenceData::dmcSampler).
#pragma once

#include <cstdint>

#include "utils/math/math.h"

namespace LUtils {

class LumoContext;

// One sampled quantity. sample is called once per sample with the value u
// of dimension 0 in [0, 1); further values of the same sample come from
// DMCSampler::getNext(child, 1), (child, 2), ... The operations keep this
// order.
class AdaptiveColorSampler {
public:
  // The colour of one sample into out. extra is not read by the core.
  virtual void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int extra) = 0;
  // The core scales the gathered result by k (1 / samples taken).
  virtual void multResult(float k) { (void)k; }

protected:
  ~AdaptiveColorSampler() = default;
};

// The sample source of a path vertex: operations keep this order.
// nextSample moves to the next dimension and gives its number;
// sampleComponent gives a component of the current dimension's number.
class PathVertex {
public:
  virtual void reservedA(int, int) {}
  virtual void reservedB(int, int) {}
  virtual void setVertexTag(int) {}
  virtual float nextSample() { return 0.5f; }
  virtual float sampleComponent(int) { return 0.5f; }
  virtual float vertexWeight() { return 1.0f; }

protected:
  ~PathVertex() = default;
};

// The core's sampler. The operations are called from every render thread at
// once; they read the settings fixed at frame begin and write only the
// contexts they are given.
class DMCSampler {
public:
  virtual ~DMCSampler() = default;

  // Calls sampler->sample count times (count 0: see below), child carrying
  // the sample's key so that getNext(child, d) gives its further values, then
  // multResult(1 / taken), and leaves the mean of the sample colours in out.
  // The samples stop early, after at least the adaptive minimum, once the
  // running variance shows the mean is within the adaptive threshold.
  // Count 0 on a context whose flags carry 0x20 (no sampling) gives black
  // without calling the sampler; count 0 otherwise takes one sample at u = 0
  // (a hard shadow needs no more). A negative count takes the core's choice
  // from the sequence's dmc_sampler settings.
  virtual Color &sampleColor(Color &out, AdaptiveColorSampler *sampler, LumoContext &rc, LumoContext *child, int count,
                             uint32_t samplerId);
  Color &sample(Color &out, AdaptiveColorSampler *sampler, LumoContext &rc, LumoContext *child, int count,
                uint32_t samplerId) {
    return sampleColor(out, sampler, rc, child, count, samplerId);
  }
  // Value of dimension dim (0, 1, ...) of the context's current sample, in
  // [0, 1).
  virtual float getNext(const LumoContext &ctx, int dim);
  float getValue(const LumoContext &ctx, int dim) { return getNext(ctx, dim); }

  // Settings, copied from the sequence's dmc_sampler at frame begin.
  int timeDependent = 1;
  int frame = 0;
  float adaptiveAmount = 0.85f;
  float adaptiveThreshold = 0.01f;
  int adaptiveMinSamples = 8;
  float subdivsMult = 1.0f;
};

// The scrambled low-discrepancy value of sample index of the stream key in
// dimension dim, in [0, 1): dimensions 2k and 2k + 1 are the first two
// Sobol' dimensions of the index shuffled by (key, k), each Owen-style
// scrambled by (key, dim). The first 2^k indices of a pair fall one in each
// of 2^k strata of any elementary shape (a (0, k, 2)-net), and the
// shuffles keep pairs of other keys or dimensions from sharing a pattern.
float dmcValue(uint32_t key, uint32_t index, uint32_t dim);
// Both dimensions of pair k at once, 2k into even and 2k + 1 into odd: the
// values dmcValue gives, for a shuffle made once.
void dmcPairValues(uint32_t key, uint32_t index, uint32_t pair, float &even, float &odd);
// A 32-bit hash of two words (deterministic, no global state). Inline: a
// camera sample and its shadow ray hash some ten times on their way.
inline uint32_t dmcHash(uint32_t a, uint32_t b) {
  uint64_t x = (uint64_t(a) << 32) | b;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return uint32_t(x) ^ uint32_t(x >> 32);
}
// The stream key of a sampling step: a hash of the context's path key, the
// sampler id and the ray depth; the second form from the first hash,
// dmcHash(pathKey, samplerId).
inline uint32_t dmcStreamKeyOf(uint32_t pathSamplerHash, int depth) {
  return dmcHash(pathSamplerHash, uint32_t(depth) * 0x2545F491u + 0x6A09E667u);
}
inline uint32_t dmcStreamKey(uint32_t pathKey, uint32_t samplerId, int depth) {
  return dmcStreamKeyOf(dmcHash(pathKey, samplerId), depth);
}

} // namespace LUtils
