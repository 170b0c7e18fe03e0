// DisplacementParams: the displacement settings of a displacing mesh plug-in
// and of each of its compiled instances, and how a compile derives them.
#pragma once

#include "utils/math/math.h"

namespace LUtils {

// A colour texture's value as a displacement: the mean of r, g and b (alpha
// is not read).
inline float displacementOfColor(const AColor &c) { return (c.color.r + c.color.g + c.color.b) / 3.0f; }

class LumoParameterList;
class LumoRenderer;
class TextureInterface;
class TextureFloatInterface;

// Distances in object units; the displacement d of a point moves it by d
// along its surface normal. minBound and maxBound carry the range of d in
// their third component (the first two stay 0). The plug-in's record is bound
// to its parameters; an instance's copy has the global settings applied.
struct DisplacementParams {
  TextureInterface *colorTexture = nullptr;
  TextureFloatInterface *floatTexture = nullptr;
  float amount = 0.0f;
  float shift = 0.0f;
  float edgeLength = 4.0f;
  float waterLevel = -1e30f;
  int maxSubdivs = 2147483647;
  int viewDependent = 1;
  Vector minBound{0.0f, 0.0f, 0.0f};
  Vector maxBound{0.0f, 0.0f, 0.0f};
  int keepContinuity = 0;
};

// The settings an instance compiles with: the plug-in's parameters cached at
// time 0 (when it has a list), its record copied, the sequence's global edge
// length, view dependence and maximum subdivisions taken and its global amount
// applied to amount and shift under useGlobals, and the bounds set from the
// texture's value range (the colour texture's mean of r, g, b wins over the
// float texture; no texture: a range of 0). Compile thread only.
DisplacementParams deriveDisplacementParams(LumoParameterList *list, const DisplacementParams &record, int useGlobals,
                                            LumoRenderer *renderer);

} // namespace LUtils
