// The GI room, stated once for render_bench, which renders it, and
// compare_export, which hands the same scene to other renderers: a closed
// room of diffuse walls in two colours and white, a checkered floor, a glossy
// and a glass ball, lit by a rectangle light under the ceiling alone.
#pragma once

#include <cmath>

#include "utils/math/math.h"

namespace GIRoom {

using LUtils::Color;
using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

constexpr int width = 160, height = 120;
// The room: x and y from -half to half, z from 0 to ceiling (metres).
constexpr float half = 2.0f, ceiling = 3.0f;

// The camera: a pinhole inside the room near its front wall, `fov` the
// horizontal field of view in radians.
inline const Vector eye(0.0f, -1.8f, 1.4f), target(0.0f, 1.0f, 0.9f);
constexpr float fov = 1.25f;

// A wall: a square of size a along its transform's first column and b along
// the second, facing along the third, into the room.
struct Wall {
  const char *name;
  float a, b;
  Vector c0, c1, c2, offset;
  Color color;
  bool checkered; // the floor: a checker of 0.5 m cells in world x and y
};
inline const Color white(0.75f), red(0.75f, 0.15f, 0.12f), green(0.15f, 0.6f, 0.2f);
inline const Color checkerWhite(0.8f), checkerBlack(0.15f);
inline const Wall walls[] = {
    {"floor", 2 * half, 2 * half, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, white, true},
    {"ceiling", 2 * half, 2 * half, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, ceiling}, white, false},
    {"left", ceiling, 2 * half, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {-half, 0, ceiling / 2}, red, false},
    {"right", ceiling, 2 * half, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {half, 0, ceiling / 2}, green, false},
    {"back", 2 * half, ceiling, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, half, ceiling / 2}, white, false},
    {"front", 2 * half, ceiling, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, -half, ceiling / 2}, white, false},
};
inline Transform wallTransform(const Wall &w) { return Transform(Matrix(w.c0, w.c1, w.c2), w.offset); }

// The balls: a glossy one (a Blinn lobe of glossiness 0.85, the exponent
// 1 / (1 - g)^3.5 - 1 = 764.8 the glossy plug-ins take, no Fresnel) and a
// clear glass one of index 1.5 (refraction only, as the glass plug-in makes
// it). GI rays see both (reflective and refractive caustics on).
constexpr int ballSubdivs = 64;
inline const Vector glossyCentre(-0.85f, 0.7f, 0.55f), glassCentre(0.8f, 0.1f, 0.45f);
constexpr float glossyRadius = 0.55f, glassRadius = 0.45f;
inline const Color glossyColor(0.8f, 0.8f, 0.8f);
constexpr float glossiness = 0.85f;
inline float glossyExponent() { return 1.0f / std::pow(1.0f - glossiness, 3.5f) - 1.0f; }
constexpr float glassIOR = 1.5f;

// The light: a rectangle of half sizes u and v just under the ceiling,
// emitting downwards, its radiance `lightColor` times `lightIntensity`
// (seen by the camera as that).
inline const Vector lightCentre(0.0f, 0.3f, ceiling - 0.01f);
constexpr float lightU = 0.5f, lightV = 0.4f;
inline const Color lightColor(1.0f, 0.95f, 0.85f);
constexpr float lightIntensity = 25.0f;

// Diffuse bounces after the first hit (each with its direct light).
constexpr int diffuseBounces = 4;

inline Transform camera() {
  const Vector f = normalize(target - eye);
  const Vector right = normalize(crossf(f, Vector(0, 0, 1)));
  const Vector up = crossf(right, f);
  return Transform(Matrix(right, up, -f), eye);
}

} // namespace GIRoom
