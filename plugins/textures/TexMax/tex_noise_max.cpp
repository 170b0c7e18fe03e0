// The noise pattern: phased octaves, footprint levels with the fade to the
// average, the turbulence tail, and the two averages behind the filtering.
#include "plugins/textures/TexMax/tex_noise_max.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "plugins/textures/base/table_random.h"

namespace LumoTextures {

namespace {

constexpr int averageSamples = 10000;

std::once_flag absNoiseOnce;
float absNoiseValue = 0.0f;
std::atomic<int> absNoiseComputations{0};

// A uniform coordinate in [0, 327.67] as the pattern's averages draw them.
float averageCoordinate(TableRandom &rng) { return float(rng.next()) / 100.0f; }

// The phased noise of a table set (the shared tables of a render, or the
// ones built for the process-wide average).
float phased(const PerlinNoise *tables, const NoiseParams &block, const Vector &q, float t) {
  if (!tables) return 0.0f;
  const float k = float(std::floor(double(t)));
  const float f = t - k;
  const float k1 = k + 1.0f;
  const float na = float(tables->noise(block, q.x + 9.0f * k, q.y + 17.0f * k, q.z + 51.0f * k));
  const float nb = float(tables->noise(block, q.x + 51.0f * k1, q.y + 23.0f * k1, q.z + 7.0f * k1));
  return nb * f + (1.0f - f) * na;
}

} // namespace

void TexNoiseMax::params(LumoSDK::Params<TexNoiseMax> p) {
  using T = TexNoiseMax;
  Blending_Texture::params(p);
  addSize(p, 1.0f);
  p.add("phase", &T::phase, 0.0f, "Phase");
  p.add("iterations", &T::iterations, 3.0f, "Number of iterations for the fractal generator");
  p.add("low", &T::low, 0.0f, "Low threshold");
  p.add("high", &T::high, 1.0f, "High threshold");
  p.add("type", &T::type, 0, "Type (0 - regular, 1 - fractal, 3 - turbulence)");
}

float TexNoiseMax::averageAbsNoise() {
  std::call_once(absNoiseOnce, [] {
    // The shared tables are built the same way everywhere, so a set of the
    // process's own gives the same mean without a render.
    PerlinNoise tables;
    tables.init();
    const NoiseParams block;
    TableRandom rng(1);
    double sum = 0.0;
    for (int i = 0; i < averageSamples; i++) {
      const float x = averageCoordinate(rng), y = averageCoordinate(rng), z = averageCoordinate(rng);
      const float t = averageCoordinate(rng);
      sum += std::fabs(phased(&tables, block, Vector(x, y, z), t));
    }
    absNoiseValue = float(sum / averageSamples);
    absNoiseComputations.fetch_add(1);
  });
  return absNoiseValue;
}

int TexNoiseMax::averageAbsNoiseComputations() { return absNoiseComputations.load(); }

float TexNoiseMax::phasedNoise(const Vector &q, float t) const { return phased(getPerlinNoise(), block, q, t); }

void TexNoiseMax::frameBegin(LumoRenderer *renderer) {
  Blending_Texture::frameBegin(renderer);
  if (size == 0.0f) size = 1.0f;
  // NaN takes the cap too: no comparison with it holds.
  if (!(iterations <= maxPatternOctaves)) iterations = maxPatternOctaves;
  block.frequency = 1.0f;
  absNoise = averageAbsNoise();
  // Only filtered evaluations read the average, and these points are not.
  TableRandom rng(1);
  double sum = 0.0;
  for (int i = 0; i < averageSamples; i++) {
    const float x = averageCoordinate(rng), y = averageCoordinate(rng), z = averageCoordinate(rng);
    sum += patternValue(Vector(x, y, z), Vector(0.0f, 0.0f, 0.0f), 0);
  }
  averageValue = float(sum / averageSamples);
}

float TexNoiseMax::patternValue(const Vector &uvw, const Vector &fp, int) const {
  const Vector p(uvw.x / size, uvw.y / size, uvw.z / size);
  float s = std::fabs(fp.x) + std::fabs(fp.y) + std::fabs(fp.z);
  const bool filtered = s > 0.0f;
  float levels = iterations, width = 0.0f;
  if (filtered) {
    s = s / 3.0f / size;
    levels = logf(1.0f / s) / logf(2.0f);
    if (iterations < levels) levels = iterations;
    // A footprint that vanishes against the size (a size of 1e30) asks for
    // infinitely many levels: the octaves stay within the cap whatever it asks.
    if (!(levels <= maxPatternOctaves)) levels = maxPatternOctaves;
    width = 0.2f * s < 0.4f ? 0.2f * s : 0.4f;
  }
  if (levels < -3.0f) return averageValue;

  float v = 0.0f;
  if (type == 0) {
    v = phasedNoise(p, phase) * 0.5f + 0.5f;
  } else if (type == 1 || type == 2) {
    const bool turbulence = type == 2;
    auto octave = [&](float F) {
      const float n = phasedNoise(p * F, phase);
      return turbulence ? std::fabs(n) : n;
    };
    float F = 1.0f, sum = 0.0f, n = levels > 1.0f ? levels : 1.0f, rest = iterations;
    do {
      sum += octave(F) / F;
      F *= 2.0f;
      n -= 1.0f;
      rest -= 1.0f;
    } while (n >= 1.0f);
    if (n > 0.0f) sum += n * octave(F) / F;
    if (!turbulence) {
      v = (sum + 1.0f) * 0.5f;
    } else {
      // The octaves the footprint dropped weigh in by their mean.
      if (filtered && rest > 1.0f) {
        float x = (1.0f - n) / F, F2 = 2.0f * F;
        rest -= 1.0f;
        while (rest >= 1.0f) {
          x += 1.0f / F2;
          rest -= 1.0f;
          F2 *= 2.0f;
        }
        if (rest > 0.0f) x += rest / F2;
        sum += x * absNoise;
      }
      v = sum;
    }
  }

  if (high > low) {
    const float range = high - low;
    if (!filtered) {
      v = v < low ? 0.0f : v > high ? 1.0f : (v - low) / range;
    } else {
      const float a0 = low - width, a1 = low + width, b0 = high - width, b1 = high + width;
      if (v < a0) {
        v = 0.0f;
      } else if (v > b1) {
        v = 1.0f;
      } else if (v < a1) {
        const float t = (v - a0) / (a1 - a0);
        v = (v - low) * t * t * (3.0f - 2.0f * t) / range;
      } else if (v < b0) {
        v = (v - low) / range;
      } else {
        const float t = (v - b0) / (b1 - b0), e = t * t * (3.0f - 2.0f * t);
        v = (v - low) * (1.0f - e) / range + e;
      }
    }
  }
  v = v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
  if (filtered && levels < 1.0f) {
    const float m = (levels + 3.0f) * 0.25f;
    v = v * m + (1.0f - m) * averageValue;
  }
  return v;
}

} // namespace LumoTextures
