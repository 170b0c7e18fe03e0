// A spherical triangle seen from a point, set up once and sampled uniformly
// in solid angle by stratified two-number sampling (Arvo's method); the
// solid angle alone costs less than what sampling needs, made on demand.
#pragma once

#include "utils/math/math.h"

namespace LumoTextures {

using LUtils::Vector;

struct SphericalTriangle {
  Vector a, b, c; // unit vertex directions
  double area = 0.0; // α + β + γ − π, the solid angle
  // What sampling needs besides, made by prepare on the first sample.
  double cosAlpha = 0.0, sinAlpha = 0.0; // of the angle at a
  double cosC = 0.0; // a · b
  double sinAlphaCosC = 0.0;
  Vector cPerp; // c without its part along a, normalised
  bool prepared = false;

  // The vertices and the solid angle; false for a degenerate triangle (an
  // edge plane shorter than 1e-6).
  bool setup(const Vector &va, const Vector &vb, const Vector &vc);
  // The values sample needs; false when c⊥ is shorter than 1e-6 (no sample).
  bool prepare();
  // The direction for the area fraction u and the arc position v (after prepare).
  Vector sample(double u, double v) const;
};

// The solid angle of the rectangle with corners p[0..3] (in order) seen from
// x as two triangles, reversed for a point behind its face; 0 for a
// degenerate one. Fills the triangles and the smaller diagonal cosine.
double rectangleSolidAngle(const Vector p[4], const Vector &x, bool behind, SphericalTriangle tri[2], float &minCos);

} // namespace LumoTextures
