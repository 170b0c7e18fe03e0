// Irradiance maps: caches of irradiance samples over the visible surfaces,
// filled by the core's prepass before the bucket pass and read afterwards.
//
// A plug-in that wants a map registers an IrradianceMapOwner with the
// renderer at renderBegin (LumoRenderer::registerIrradianceMap). For every
// image the core asks the owner for a map (createMap), traces the image at
// the map's prepass rates with the contexts' sampling mode 3 and, when the
// prepass ends, calls mapComplete. During the prepass the shading asks the
// map for the irradiance at its points (interpolate); where the map has no
// sample yet it computes one through the IrradianceSampler it is given. At
// the end of the render the core hands every map back through deleteMap.
//
// The core's own map (newDefaultIrradianceMap) keeps the samples of earlier
// passes frozen while a pass runs and adds the samples of the pass in image
// order when it ends, so the map does not depend on the thread count.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "utils/math/math.h"

namespace LUtils {

// One sample as the map stores it: the position the core writes, a vector
// and the packed irradiance the sampler writes, and a word of the core's
// (the pass that made the sample in its low 4 bits, the GI surface id of
// its point, the sampler's surfaceId, in the 28 bits above).
struct IrradianceSample {
  Vector position{0.0f, 0.0f, 0.0f};
  Vector vector{0.0f, 0.0f, 0.0f};
  uint32_t spare = 0;
  uint32_t packed = 0;
};

// A colour in 32 bits: the red, green and blue mantissas (0 .. 127) in the
// three low bytes, the shared exponent + 128 in the high byte. Black below
// 1e-32.
inline uint32_t packIrradiance(const Color &c) {
  const float m = std::fmax(std::fabs(c.r), std::fmax(std::fabs(c.g), std::fabs(c.b)));
  if (!(m >= 1e-32f)) return 0;
  int e = 0;
  const float f = std::frexp(m, &e);
  const float s = f * 128.0f / m;
  return (uint32_t(int(c.r * s)) & 0xFFu) | ((uint32_t(int(c.g * s)) & 0xFFu) << 8) |
         ((uint32_t(int(c.b * s)) & 0xFFu) << 16) | ((uint32_t(e + 128) & 0xFFu) << 24);
}

// value = mantissa byte * 2^(exponent byte - 135); 0 is black.
inline Color unpackIrradiance(uint32_t w) {
  if (w == 0) return Color(0.0f);
  const int e = int(w >> 24) - 135;
  return Color(std::ldexp(float(w & 0xFFu), e), std::ldexp(float((w >> 8) & 0xFFu), e),
               std::ldexp(float((w >> 16) & 0xFFu), e));
}

// The 22 words of a map's settings (floats and integers by position).
struct IrradianceMapSettings {
  // Word indices and what the core's map reads from them.
  static constexpr int colorThreshold = 0;    // float: relative spread of the samples at a point
                                              // above which a prepass query adds a sample
  static constexpr int defaultRadius = 1;     // float: a sample's radius when its sampler gives none
  static constexpr int showSamples = 2;       // int: not read
  static constexpr int normalAgreement = 3;   // float: the dot product of a sample's vector and the
                                              // query normal at which the sample stops counting
                                              // (queries that give a normal; the turn adds to the
                                              // distance over the radius, valid below 1)
  static constexpr int checkVisibility = 4;   // int: not read
  static constexpr int interpolationMode = 5; // int: 0 weighted average, 1 least-squares fit
  static constexpr int interpSamples = 6;     // int: most samples an interpolation uses, nearest first
  static constexpr int multipass = 7;         // int: 0 runs only the last (finest) rate
  static constexpr int randomize = 8;         // int: not read
  static constexpr int ownerValue = 9;        // int: the owner's, not read
  static constexpr int storeSamples = 12;     // int: 0 makes prepass queries compute without storing
  static constexpr int minRate = 13;          // int: the first prepass rate
  static constexpr int maxRate = 14;          // int: the last prepass rate
  static constexpr int subdivs = 17;          // int: hemisphere subdivisions of the core's GI samples
  static constexpr int count = 22;

  uint32_t words[count] = {};

  void setInt(int i, int v) { words[i] = uint32_t(v); }
  void setFloat(int i, float v) { std::memcpy(&words[i], &v, sizeof v); }
  int getInt(int i) const { return int(words[i]); }
  float getFloat(int i) const {
    float v;
    std::memcpy(&v, &words[i], sizeof v);
    return v;
  }
};

// Takes the samples of a map one by one; 0 stops the enumeration.
class EnumIrradianceSamplesCallback {
public:
  virtual int sample(IrradianceSample *sample) = 0;

protected:
  ~EnumIrradianceSamplesCallback() = default;
};

// Computes the irradiance at the point of a sample being made. The map has
// written the sample's position; the sampler writes its vector and packed
// word and returns the irradiance.
class IrradianceSampler {
public:
  virtual Color computeSample(IrradianceSample *out) = 0;
  // The radius the last computed sample covers (scene units); 0: the map's
  // default radius.
  virtual float sampleRadius() { return 0.0f; }
  // The GI surface id of the point (its material's gi_surface_id): the core's
  // map blends only samples of the same id (compared in their low 28 bits).
  virtual int surfaceId() { return 0; }

protected:
  ~IrradianceSampler() = default;
};

// A map. init and the pass operations run on the sequence thread,
// interpolate on every render thread at once.
class IrradianceMap {
public:
  // threads: render threads that will query the map; flags: 1 keeps the
  // sample records for enumeration.
  virtual void init(int threads, const IrradianceMapSettings &settings, int flags) = 0;
  // Bit i on: samples made by pass i are enumerated and interpolated
  // (0x7FFF: all).
  virtual void mode(uint32_t passMask) = 0;
  // Calls callback for each sample; the number of samples (callback null:
  // only counts).
  virtual int enumSamples(EnumIrradianceSamplesCallback *callback) = 0;
  // The irradiance at point. In a prepass pass a point the stored samples do
  // not cover gets a new sample from sampler; outside a prepass such a point
  // is computed by sampler and not stored. normal, when given, keeps off
  // samples whose vector turns away from it.
  virtual Color interpolate(const Vector &point, IrradianceSampler *sampler, const Vector *normal = nullptr) = 0;
  // The rates the core runs the prepass at, first to last (rate r traces one
  // point every 2^-r pixels for r <= 0, 2^r x 2^r per pixel above).
  virtual void getPrepassRates(int &first, int &last) = 0;
  // One prepass pass at rate; the calling thread's query key (image order of
  // the prepass point) orders the samples it makes. endPass adds the pass's
  // samples in key order.
  virtual void beginPass(int pass, int rate) = 0;
  virtual void endPass() = 0;
  virtual ~IrradianceMap() = default;
};

// What a plug-in registers to have a map made for it. The operations keep
// this order.
class IrradianceMapOwner {
public:
  virtual IrradianceMap *createMap() = 0;
  virtual void deleteMap(IrradianceMap *map) = 0;
  // Before and after the prepass of an image.
  virtual void prepassBegin(IrradianceMap *) {}
  virtual void prepassEnd(IrradianceMap *) {}
  // The prepass has filled map.
  virtual void mapComplete(IrradianceMap *map) = 0;
  // Non-zero: the map of the last image is kept and added to, not made anew.
  virtual int keepsMap() { return 0; }

protected:
  ~IrradianceMapOwner() = default;
};

// The core's map.
IrradianceMap *newDefaultIrradianceMap();
void deleteDefaultIrradianceMap(IrradianceMap *map);

// The prepass order key of the calling thread's queries (the core's prepass
// sets it per prepass point; the core's map orders a pass's samples by it).
void setIrradianceQueryKey(uint64_t key);

} // namespace LUtils
