// Bounds of the parameter values that set how much work a render does, where
// a value's own range gives none: far beyond what a real scene asks, and
// small enough that no count or product of them overflows. The parameter
// tables clamp to them where values enter a plug-in; the loops of the core
// hold to them as well, whatever fills their settings.
#pragma once

namespace LUtils {

// Subdivisions along one side of a pixel, a lens, a light or a glossy lobe;
// the samples they make are their square (65,536).
constexpr int kMaxSubdivs = 256;
// Subdivisions of a light's photons or caustic photons, and of the light
// cache's paths: their square is the count (10^8).
constexpr int kMaxPhotonSubdivs = 10000;
// Samples of one estimate (a light, a glossy lobe, a GI hemisphere).
constexpr int kMaxSamples = kMaxSubdivs * kMaxSubdivs;
// The multiplier of every sample count; its product with a count is held
// to kMaxSamples.
constexpr float kMaxSubdivsMult = 100.0f;
// Rates of the adaptive image sampler: 2^rate samples along a pixel's side
// (a negative rate: one sample for 2^-rate pixels).
constexpr int kMinSampleRate = -8;
constexpr int kMaxSampleRate = 8;

// Subdivisions of one triangle of a displaced or smoothed mesh along an
// edge: a triangle's cut then always ends in grids of a fixed size.
constexpr int kMaxDisplacementSubdivs = 1024;

// The samples of subdivs along each side: subdivs^2, with subdivs held to
// 0 .. kMaxSubdivs.
inline int samplesOfSubdivs(int subdivs) {
  const int n = subdivs < 0 ? 0 : subdivs > kMaxSubdivs ? kMaxSubdivs : subdivs;
  return n * n;
}

// count samples scaled by a multiplier (a non-positive or NaN one counts as
// 1), held to 1 .. kMaxSamples.
inline int scaledSamples(int count, float mult) {
  const double n = double(count) * (mult > 0.0f ? double(mult) : 1.0);
  return n >= double(kMaxSamples) ? kMaxSamples : n >= 1.0 ? int(n) : 1;
}

} // namespace LUtils
