// Bump vectors of the core's shading: a bump vector b turns a normal n into
// normalize(n + n x b).
#pragma once

#include "utils/math/math.h"

namespace LUtils {

class LumoContext;
class TextureInterface;
class TextureFloatInterface;

// The bump vector of a height texture's intensity h at the context's point:
// n x grad(h), grad(h) from central differences along the two surface
// tangents with steps from the hit's position differentials (the tangents'
// own length when the context has none). One of the textures may be null;
// the last argument is not read.
Vector getAutoBump(LumoContext &rc, TextureInterface *colorTex, int);
Vector getAutoBump(LumoContext &rc, TextureFloatInterface *floatTex, int);
// (n x target) / |n|^2: its negation as a bump vector turns n towards target.
Vector getBumpVector(const Vector &n, const Vector &target);
// n rotated by the bump vector b: normalize(n + n x b).
Vector applyBumpVector(const Vector &n, const Vector &b);
// The normal n in the screen frame of the context's ray (the x and y
// differentials and the ray direction), negated and normalised; (0, 0, 1)
// when that frame is degenerate. The bump-normal channel's value.
Vector bumpChannelVector(const LumoContext &rc, const Vector &n);

} // namespace LUtils
