// The pattern of the leather texture: spots round one jittered point per
// cell, with creases where two spots meet, through a threshold curve.
#pragma once

#include "utils/math/vector.h"

namespace LumoTextures {

// The settings of one frame, derived from the parameters.
struct LeatherSettings {
  float size = 0.1f;       // cell size, at least 1e-9
  float density = 1.0f;    // spot radius² × 2 in cells, at least 1e-9
  float spottyness = 0.1f;
  float randomness = 0.5f;
  float threshold = 0.83f; // the curve's threshold: 2t² at or below 0.5
  float cube = 0.0f;       // t³ above 0.5
  bool creases = true;

  // From the parameter values: size × 0.2, the derived threshold.
  static LeatherSettings derive(float size, float density, float spottyness, float randomness, float threshold,
                                bool creases);
};

// The crease fraction at p in [0, 1]: 0 in a spot's centre (cell colour),
// 1 outside the spots and along the creases.
float leatherPattern(const LeatherSettings &s, const LUtils::Vector &p);
// The value v of the spots before the threshold curve.
float leatherSpots(const LeatherSettings &s, const LUtils::Vector &p);
// The threshold curve of v; a cube of 1 keeps v = 1 at the crease value 1.
float leatherCurve(const LeatherSettings &s, float v);

} // namespace LumoTextures
