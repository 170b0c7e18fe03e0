// The time at which a keyframed parameter serving as a texture is read: the
// shaded ray's place in the current frame's motion-blur interval.
#pragma once

namespace LUtils {

class LumoContext;

// (1 - f) * frameStart + f * frameEnd of the current frame data of the
// context's renderer, in double precision, where f is the context's ray time
// (0 at the shutter open, 1 at its close); 0 when the context has no
// renderer or the renderer no frame data. Called from render threads at the
// same time; reads only.
double textureReadTime(const LumoContext &rc);

} // namespace LUtils
