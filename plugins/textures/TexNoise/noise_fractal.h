// The noise of TexNoise: one octave of the gradient noise at a point, or the
// fractal sum of octaves with its settings, over tables built once.
#pragma once

#include <cmath>

#include "plugins/textures/base/perlin_noise.h"

namespace LumoTextures {

enum NoiseKind { noisePlain = 0, noisePerlin = 1, noiseInflected = 2, noiseMarble = 3 };

// The fractal settings, as the parameters give them.
struct NoiseFractal {
  float persistence;
  float amplitudeRatio;
  float frequencyRatio;
  float frequency1;
  int octaves;
  int noiseType;
  int inflection;
};

// One octave at the point rounded to single precision; 0 at lattice points.
inline double noiseOctave(const PerlinNoise &tables, float x, float y, float z) {
  static const NoiseParams unitFrequency;
  return tables.noise(unitFrequency, x, y, z);
}

// The sum over the octaves, each scaled by its amplitude, over the sum of the
// amplitudes (marble: the sine of x plus the sum). Without octaves the sum
// is empty and gives 0; an amplitude that would leave the finite range
// (persistence 0) ends the sum before it.
inline double fractalNoise(const PerlinNoise &tables, const NoiseFractal &s, float x, float y, float z) {
  double f = s.frequency1, a = 1.0, sum = 0.0, total = 0.0;
  for (int i = 0; i < s.octaves; i++) {
    double n = noiseOctave(tables, float(x * f), float(y * f), float(z * f));
    if (s.inflection != 0) n = std::fabs(n);
    if (s.noiseType == noisePerlin || s.noiseType == noiseMarble) sum += a * n;
    else if (s.noiseType == noiseInflected) sum += a * std::fabs(n);
    total += a;
    f = f * s.frequencyRatio;
    a = a / s.persistence * s.amplitudeRatio;
    if (!std::isfinite(a)) break;
  }
  if (s.noiseType == noiseMarble) return std::sin(double(x) + sum);
  return total != 0.0 ? sum / total : 0.0;
}

// Whether every value of fractalNoise lies in [-1, 1], as the octaves do:
// the sum over the sum of the amplitudes is their mean while no amplitude is
// negative, and the marble's is a sine. A negative amplitude ratio over the
// persistence alternates the signs, and the quotient can then be as large
// as it likes.
inline bool fractalWithinUnitRange(const NoiseFractal &s) {
  if (s.noiseType == noiseMarble || s.octaves < 2) return true;
  const double second = 1.0 / double(s.persistence) * double(s.amplitudeRatio);
  return !(second < 0.0) || !std::isfinite(second);
}

} // namespace LumoTextures
