// The shapes of the MaxTex lights as plain arithmetic: distance attenuation,
// the soft-shadow box (face table, face weights, points), the beam factors,
// the light areas of the units conversion and the three projector mappings.
// Any thread; nothing here keeps state.
#pragma once

#include "plugins/lights/base/light_math.h"
#include "utils/math/math.h"

namespace LumoTextures {

using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

// Face i of the unit cube centred at the origin is O + s·U + t·V, s and t in
// [0, 1]; faces in the order z−, z+, y−, y+, x−, x+.
struct BoxFace {
  Vector o, u, v;
};
extern const BoxFace boxFaces[6];

// The decay, near and far settings of an attenuated light.
struct DistanceFalloff {
  int decayType; // 0 none, 2 inverse square, anything else inverse distance
  float decayStart;
  int nearAtten;
  float nearStart, nearEnd;
  int farAtten;
  float farStart, farEnd;
};

// Near ramp, then far ramp, then decay beyond decayStart. A point nearer
// than the near start gets 0 and neither far nor decay is looked at.
float distAtten(const DistanceFalloff &f, float d);

// Face shares of the box of sizes s (x, y, z sizes), in proportion to the
// face areas, and their running sums, both normalised by the total. When the
// total is not above 0 (a box of no area) the tables are zero and the answer
// is false: the caller then samples a sphere.
bool boxFaceWeights(const Vector &s, float weight[6], float cumul[6]);

// The face the sample value u falls on and the position s along its U edge,
// (cumul[i] − u) / weight[i] (0 on a face of no weight).
int chooseBoxFace(const float weight[6], const float cumul[6], float u, float &s);

// The light-space point of face i at (s, v) of the box of sizes `size`.
Vector boxPoint(int face, float s, float v, const Vector &size);

// Cube projection of the light-space point q: uvw on the face of q's major
// axis and its derivatives along world axes (J · invM). The point at the
// origin maps to the face centre with a zero derivative.
Transform cubeProjection(const Vector &q, const Matrix &invM);

// The rectangular beam factor at beam coordinates (x, y), 0 outside |x|, |y|
// ≤ 1, a smooth ramp between hotspot / fallsize and 1.
float rectBeamFactor(float x, float y, float hotspot, float fallsize);

// The area the units conversion divides by for a directional light of beam
// radius fallsize (a spot's is spotLightArea of the light bases).
float directLightArea(float fallsize);

// Perspective (spot) and parallel (directional) projector mappings of the
// light-space point q with the beam's half sizes.
Transform spotProjection(const Vector &q, float beamU, float beamV, const Matrix &invM);
Transform directProjection(const Vector &q, float beamU, float beamV, const Matrix &invM);

// a / b, with b = 0 answering 0 for a = 0 and ±1e18 otherwise, so that the
// open divisions of the beams and projections stay finite.
float finiteRatio(float a, float b);

} // namespace LumoTextures
