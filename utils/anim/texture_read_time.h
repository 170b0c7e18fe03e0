// The time at which a keyframed parameter serving as a texture is read: the
// shaded ray's place in the current frame's motion-blur interval.
#pragma once

namespace LUtils {

class LumoContext;
class LumoRenderer;

// Read from the core's shading context: the renderer the context belongs to
// and the ray's time fraction (0 at the frame's shutter open, 1 at its
// close). Defined with the shading context.
LumoRenderer *getContextRenderer(const LumoContext &rc);
double getContextTimeFraction(const LumoContext &rc);

// (1 - f) * frameStart + f * frameEnd of the renderer's current frame data,
// in double precision; 0 when the context has no renderer or the renderer
// no frame data. Called from render threads at the same time.
double textureReadTime(const LumoContext &rc);

} // namespace LUtils
