// The example scene enlarged (800 x 600 pixels, the sphere a mesh of about a
// million triangles), stated once for render_bench, which renders it, and
// compare_export, which hands the same scene to other renderers.
#pragma once

#include "utils/math/math.h"

namespace EnlargedScene {

using LUtils::Color;
using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

constexpr int width = 800, height = 600;
// The camera: a pinhole at `eye` looking at `target` with z up, `fov` the
// horizontal field of view in radians.
inline const Vector eye(0.0f, -7.0f, 2.2f), target(0.0f, 0.0f, 0.7f);
constexpr float fov = 0.75f;
inline const Color background(0.25f, 0.35f, 0.5f);
// The omni light: white, intensity over the distance to the power `decay`.
inline const Vector lightPosition(-4.0f, -3.0f, 5.0f);
constexpr float lightIntensity = 40.0f, lightDecay = 2.0f;
// The floor: a square of two triangles centred on the origin in the z = 0
// plane; the ball: a latitude-longitude sphere centred at ballCentre.
constexpr float floorSize = 12.0f;
inline const Color floorColor(0.7f), ballColor(0.8f, 0.25f, 0.2f);
constexpr float ballRadius = 1.0f;
inline const Vector ballCentre(0.0f, 0.0f, 1.0f);
// 707 subdivisions: 999 672 triangles (26 of the 2 x 707^2 quads' halves, at
// the poles, have no area and are dropped).
constexpr int ballSubdivs = 707;

// Camera to world: x right, y up, looking down -z, as the renderer's
// cameras take it.
inline Transform lookAt(Vector from, Vector to) {
  Vector f = normalize(to - from);
  Vector right = normalize(crossf(f, Vector(0, 0, 1)));
  Vector up = crossf(right, f);
  return Transform(Matrix(right, up, -f), from);
}

inline Transform camera() { return lookAt(eye, target); }

} // namespace EnlargedScene
