// The angle-blend material's view angle and blend curves: how far a shading
// point has turned from the viewer, and how that fraction of the blend range
// becomes the weight of the second material.
#pragma once

namespace LUtils {

class LumoContext;

// The curves of the "blend_function" parameter; any other kind is a constant
// half blend.
enum AngleBlendCurve {
  blendLinear = 0,
  blendNormalDistribution = 1,
  blendSigmoid = 2,
  blendGompertz = 3,
  blendCubeRoot = 4,
  blendCubic = 5,
  blendCubicPolynomial = 6,
};

// The curve value at t in [0, 1]. Single precision throughout except the
// interpolation of each curve's range, which is done in double. Curves 5 and
// 6 are not confined to [0, 1] (the cubic gives -7 .. 9).
float angleBlendCurve(float t, int kind);

// The angle in radians between the shading normal and the ray direction
// (negated when flipView); a near-zero dot product counts as a right angle.
// Unflipped, a surface facing the viewer gives more than pi/2.
float angleBlendViewAngle(const LumoContext &rc, bool flipView);

} // namespace LUtils
