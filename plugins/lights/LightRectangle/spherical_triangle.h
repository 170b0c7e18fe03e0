// A spherical triangle seen from a point, set up once and sampled uniformly
// in solid angle by stratified two-number sampling (Arvo's method); the
// solid angle alone costs less than what sampling needs, made on demand.
// Its vectors are double precision: the sample of a small triangle (a light
// far away) reads differences of its angles that single precision would
// round to a tenth of the triangle. The
// arc tangent and the sine and cosine are this folder's own
// (spherical_trig.h): the solid angle to single precision, the sample's
// angle to 1e-11.
#pragma once

#include "utils/math/math.h"

namespace LumoTextures {

using LUtils::Vector;

// Left unset by default (a light's sampler is made on the stack at every
// shading point): Vector3d{} is zero.
struct Vector3d {
  double x, y, z;
};

// Nothing is set before setup, which sets what the solid angle needs.
struct SphericalTriangle {
  Vector3d a, b, c; // unit vertex directions
  double area; // α + β + γ − π, the solid angle
  // What sampling needs besides, made by prepare on the first sample.
  double cosAlpha, sinAlpha; // of the angle at a
  double cosC; // a · b
  double cosB; // c · a, as set up gave it
  double sinAlphaCosC;
  Vector3d cPerp; // c without its part along a, normalised
  bool prepared;

  // The vertices and the solid angle from the vertices' dot products ab = a ·
  // b, bc and ca (a rectangle's two triangles share one); false for a
  // degenerate triangle (an edge's sine below 1e-6).
  bool setup(const Vector3d &va, const Vector3d &vb, const Vector3d &vc, double ab, double bc, double ca);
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
