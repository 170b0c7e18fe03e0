// The leather pattern over the shared cell grid.
#include "plugins/textures/TexLeather/leather_pattern.h"

#include <cmath>
#include <cstdint>

#include "plugins/textures/onetype/cell_grid.h"

namespace LumoTextures {

// Turns a point into a crease fraction in two stages: leatherSpots subtracts the brightness of the
// spots round the two nearest feature points from 1, and leatherCurve reshapes and clamps the
// result. Both rely on derive, which keeps the divisors size and density positive and prepares the
// threshold.
LeatherSettings LeatherSettings::derive(float size, float density, float spottyness, float randomness, float threshold,
                                        bool creases) {
  LeatherSettings s;
  const float t = threshold;
  s.threshold = t;
  s.cube = 0.0f;
  // For t from 0 to 0.5 the result stays at or below 0.5 (0.3 gives 0.18), which is how
  // leatherCurve picks its branch.
  if (t <= 0.5f) s.threshold = 2.0f * t * t;
  else s.cube = t * t * t;
  s.density = std::fmax(1e-9f, density);
  s.size = std::fmax(1e-9f, size * 0.2f);
  s.spottyness = spottyness;
  s.randomness = randomness;
  s.creases = creases;
  return s;
}

float leatherSpots(const LeatherSettings &s, const LUtils::Vector &p) {
  const float qx = p.x / s.size, qy = p.y / s.size, qz = p.z / s.size;
  const NearestTwo near = nearestTwoFeatures(qx, qy, qz, s.randomness);
  const float f1 = near.f1, f2 = near.f2;
  const uint32_t id1 = near.id1, id2 = near.id2;
  const float w1 = 2.0f * f1, w2 = 2.0f * f2, density = s.density;
  auto brightness = [&](uint32_t id) {
    return float(double(s.spottyness) * 2.0 * (cellUnit(cellNextState(id)) - 0.75) + 1.0);
  };
  if (!(density > w1)) return 1.0f;
  const float s1 = brightness(id1) * (1.0f - std::sqrt(w1 / density));
  if (!(density > w2)) return 1.0f - s1;
  const float s2 = (1.0f - std::sqrt(w2 / density)) * brightness(id2);
  // With creases, equal spots cancel to the full crease value 1; without them they add up, so 0.4
  // and 0.4 leave 0.2.
  return s.creases ? 1.0f - std::fabs(s2 - s1) : 1.0f - s1 - s2;
}

float leatherCurve(const LeatherSettings &s, float v) {
  float h;
  if (s.threshold <= 0.5f) h = (0.5f - s.threshold) + v * (s.threshold + 0.5f);
  else if (v < s.cube) h = 0.0f;
  else if (s.cube < 1.0f) h = (v - s.cube) / (1.0f - s.cube);
  else h = 1.0f;
  // Spots brighter than 1 can make v negative, hence the clamp.
  if (!(h > 0.0f)) return 0.0f;
  return h > 1.0f ? 1.0f : h;
}

float leatherPattern(const LeatherSettings &s, const LUtils::Vector &p) { return leatherCurve(s, leatherSpots(s, p)); }

} // namespace LumoTextures
