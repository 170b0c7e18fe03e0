// The deterministic sampler: scrambled radical-inverse and Sobol' values
// keyed by hashes of the path, and the adaptive colour loop over them.
#include "lumo/shading/dmc_sampler.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "lumo/param_limits.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

namespace {

// Reverses the bits of each byte of a 32- or 64-bit word.
template <class Word> inline Word reverseBitsOfBytes(Word v) {
  v = ((v >> 1) & Word(0x5555555555555555ull)) | ((v & Word(0x5555555555555555ull)) << 1);
  v = ((v >> 2) & Word(0x3333333333333333ull)) | ((v & Word(0x3333333333333333ull)) << 2);
  return ((v >> 4) & Word(0x0F0F0F0F0F0F0F0Full)) | ((v & Word(0x0F0F0F0F0F0F0F0Full)) << 4);
}

// Reverses the bits of a 32-bit word: the base-2 radical inverse.
inline uint32_t reverseBits(uint32_t v) { return __builtin_bswap32(reverseBitsOfBytes(v)); }
// Reverses the bits of each 32-bit half of a word and swaps the halves: the
// two values of a pair reversed in one pass.
inline uint64_t reverseBitsOfHalves(uint64_t v) { return __builtin_bswap64(reverseBitsOfBytes(v)); }

// The second Sobol' dimension (direction numbers of x + 1), bit-reversed:
// the sum over GF(2) of the reversed direction numbers of the index's bits,
// a byte at a time from tables, since shuffled indices have bits set all the
// way up.
struct Sobol2Tables {
  uint32_t byte[4][256];
  constexpr Sobol2Tables() : byte() {
    uint32_t v[32] = {};
    v[0] = 1u << 31;
    for (int k = 1; k < 32; ++k) v[k] = v[k - 1] ^ (v[k - 1] >> 1);
    for (int j = 0; j < 4; ++j)
      for (int b = 0; b < 256; ++b)
        for (int m = 0; m < 8; ++m)
          if (b & (1 << m)) {
            uint32_t r = 0;
            for (int k = 0; k < 32; ++k) r |= ((v[8 * j + m] >> k) & 1u) << (31 - k);
            byte[j][b] ^= r;
          }
  }
};
constexpr Sobol2Tables sobol2Tables;

inline uint32_t reversedSobol2(uint32_t index) {
  const auto &t = sobol2Tables.byte;
  return t[0][index & 0xFFu] ^ t[1][(index >> 8) & 0xFFu] ^ t[2][(index >> 16) & 0xFFu] ^ t[3][index >> 24];
}

// The hash of Owen-style scrambling, on a bit-reversed value: each bit is
// flipped by a hash of the bits below it (above it in the value), so a set
// of values that fills 2^k strata still fills them after scrambling. The
// scramble of a value v is reverseBits(scrambleReversed(reverseBits(v))).
inline uint32_t scrambleReversed(uint32_t v, uint32_t seed) {
  v ^= v * 0x3D20ADEAu;
  v += seed;
  v *= (seed >> 16) | 1u;
  v ^= v * 0x05526C56u;
  v ^= v * 0x53A22864u;
  return v;
}

float toUnit(uint32_t v) { return float(v >> 8) * (1.0f / 16777216.0f); }

} // namespace

namespace {

// The hashes of a stream's pair of dimensions: the pair's index shuffle's
// and each dimension's scramble's. They depend on the stream and the pair
// alone, so that a sampling loop makes them once for all its samples.
inline uint32_t shuffleHash(uint32_t key, uint32_t pair) { return dmcHash(key, pair * 0x9E3779B9u + 0x1B873593u); }
inline uint32_t scrambleHash(uint32_t key, uint32_t dim) { return dmcHash(key, dim * 0x9E3779B9u + 0x7F4A7C15u); }
struct PairHashes {
  uint32_t shuffle, even, odd;
};
inline PairHashes pairHashes(uint32_t key, uint32_t pair) {
  return {shuffleHash(key, pair), scrambleHash(key, 2 * pair), scrambleHash(key, 2 * pair + 1)};
}

// The pair's shuffled index, bit-reversed. The shuffle maps the first 2^k
// indices onto an aligned block of 2^k (each bit flips by a hash of the bits
// above it), and any such block of the Sobol' pair is a net, so
// stratification holds while two streams of one index, or two pairs of one
// stream, no longer share their strata. Kept bit-reversed between the steps:
// it is the radical inverse of the even dimension's value.
inline uint32_t shuffledPairIndex(uint32_t index, uint32_t shuffle) {
  return reverseBits(scrambleReversed(reverseBits(index), shuffle));
}

// Dimension dim's value from its pair's shuffled index.
inline float pairValue(uint32_t key, uint32_t shuffled, uint32_t dim) {
  const uint32_t reversed = (dim & 1) ? reversedSobol2(shuffled) : shuffled;
  return toUnit(reverseBits(scrambleReversed(reversed, scrambleHash(key, dim))));
}

// Both values of the context's current sample in dim's pair, the pair's
// hashes given: dim's is returned, the other's kept in the context for the
// next call (pairValue's steps, the two last reversals in one). Out of line:
// the sampling loop that calls it keeps its own registers.
__attribute__((always_inline)) inline void pairValues(uint32_t index, PairHashes h, float &evenValue, float &oddValue) {
  const uint32_t shuffled = shuffledPairIndex(index, h.shuffle);
  const uint32_t a = scrambleReversed(shuffled, h.even);
  const uint32_t b = scrambleReversed(reversedSobol2(shuffled), h.odd);
  const uint64_t r = reverseBitsOfHalves(uint64_t(a) | (uint64_t(b) << 32));
  evenValue = toUnit(uint32_t(r >> 32));
  oddValue = toUnit(uint32_t(r));
}

__attribute__((noinline)) float drawPair(const LumoContext &ctx, uint32_t dim, PairHashes h) {
  float evenValue, oddValue;
  pairValues(ctx.dmcIndex, h, evenValue, oddValue);
  ctx.dmcPairDim = dim ^ 1u;
  ctx.dmcPairKey = ctx.dmcKey;
  ctx.dmcPairIndex = ctx.dmcIndex;
  ctx.dmcPairValue = (dim & 1) ? evenValue : oddValue;
  return (dim & 1) ? oddValue : evenValue;
}

} // namespace

float dmcValue(uint32_t key, uint32_t index, uint32_t dim) {
  return pairValue(key, shuffledPairIndex(index, shuffleHash(key, dim >> 1)), dim);
}

void dmcPairValues(uint32_t key, uint32_t index, uint32_t pair, float &even, float &odd) {
  pairValues(index, pairHashes(key, pair), even, odd);
}

float LumoContext::dmcValueOf(uint32_t dim) const {
  // Samplers draw a pair's two dimensions one after the other: the first
  // makes both and keeps the other's for the next call (a dimension of ~0u,
  // the mark of none kept, is never taken from there).
  if (dim == dmcPairDim && dmcKey == dmcPairKey && dmcIndex == dmcPairIndex && dim != ~0u) return dmcPairValue;
  return drawPair(*this, dim, pairHashes(dmcKey, dim >> 1));
}

float DMCSampler::getNext(const LumoContext &ctx, int dim) { return ctx.dmcValueOf(uint32_t(dim < 0 ? 0 : dim)); }

Color &DMCSampler::sampleColor(Color &out, AdaptiveColorSampler *sampler, LumoContext &rc, LumoContext *child,
                               int count, uint32_t samplerId) {
  out = Color(0.0f);
  if (!sampler) return out;
  // The paths this step starts go on under a key of this sampler's, so that
  // another sampler's branches of the same path draw other values: the
  // stream key's first hash where the frame adds nothing to it.
  const uint32_t frameTerm = timeDependent ? uint32_t(frame) * 0x632BE5ABu : 0u;
  const uint32_t childKey = dmcHash(rc.pathKey, samplerId);
  const uint32_t key =
      dmcStreamKeyOf(frameTerm ? dmcHash(rc.pathKey ^ frameTerm, samplerId) : childKey, rc.rayLevel);
  // Sample i of this step is sample first + i of the step's stream (first
  // below): the step's samples on all of the pixel's paths fill its strata
  // together.
  auto keyChild = [&](uint32_t index) {
    if (!child) return;
    child->dmcKey = key;
    child->dmcIndex = index;
    child->dmcDim = 1;
    child->pathKey = childKey;
    child->pathIndex = index;
  };
  if (count == 0) {
    // Nothing sampled: black. Without the no-sampling flag one sample at
    // u = 0 (a hard shadow is one sample).
    if (rc.rayFlags & LumoContext::flagNoSampling) return out;
    keyChild(rc.pathIndex);
    sampler->sample(out, rc, child, 0.0f, 0);
    sampler->multResult(1.0f);
    return out;
  }
  // However many samples an estimate asks, it takes at most kMaxSamples.
  const int most = count < 0 ? scaledSamples(adaptiveMinSamples, subdivsMult) : std::min(count, kMaxSamples);
  // Each point's samples start on a multiple of a power of two at least as
  // large as their number: an aligned block, stratified by itself too.
  uint32_t stride = 1;
  while (stride < uint32_t(most) && stride < (1u << 30)) stride <<= 1;
  const uint32_t first = rc.pathIndex * stride;
  // The first pair's hashes, the same for every sample of the step.
  const PairHashes firstPair = pairHashes(key, 0);
  auto take = [&](uint32_t i, Color &c) {
    keyChild(first + i);
    c = Color(0.0f);
    sampler->sample(c, rc, child, child ? drawPair(*child, 0, firstPair) : dmcValue(key, first + i, 0), int(i));
  };
  if (most == 1) {
    // A path tracer's one sample a step: the loop's sum and mean of it,
    // without the loop's statistics.
    Color c, sum(0.0f);
    take(0, c);
    sum += c;
    out = sum * 1.0f;
    sampler->multResult(1.0f);
    return out;
  }
  // Adaptive stopping: at least a share (1 - adaptive amount) of the samples
  // and the adaptive minimum, then in batches until the standard error of
  // the mean's intensity falls below the threshold.
  int least = int(std::ceil(float(most) * (1.0f - adaptiveAmount)));
  if (least < adaptiveMinSamples) least = std::min(adaptiveMinSamples, kMaxSamples);
  if (least > most) least = most;
  if (least < 1) least = 1;
  Color sum(0.0f);
  double s1 = 0.0, s2 = 0.0;
  int taken = 0;
  while (taken < most) {
    // A long estimate (a glossy lobe of thousands of samples whose rays meet
    // such lobes again) sees the image's abort as the loop between samples
    // does; what it took so far is its mean.
    if ((taken & 63) == 63 && rc.renderer && rc.renderer->abortRequested()) break;
    Color c;
    take(uint32_t(taken), c);
    sum += c;
    const double v = c.intensity();
    s1 += v;
    s2 += v * v;
    ++taken;
    // Check at powers of two, which keep the strata filled.
    if (taken >= least && (taken & (taken - 1)) == 0 && taken < most) {
      const double mean = s1 / taken;
      const double var = s2 / taken - mean * mean;
      const double err = var > 0.0 ? std::sqrt(var / taken) : 0.0;
      if (err <= double(adaptiveThreshold)) break;
    }
  }
  const float k = 1.0f / float(taken);
  out = sum * k;
  sampler->multResult(k);
  return out;
}

} // namespace LUtils
