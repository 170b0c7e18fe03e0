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
// Rates of the adaptive image sampler: 2^rate samples along a pixel's side
// (a negative rate: one sample for 2^-rate pixels).
constexpr int kMinSampleRate = -8;
constexpr int kMaxSampleRate = 8;

} // namespace LUtils
