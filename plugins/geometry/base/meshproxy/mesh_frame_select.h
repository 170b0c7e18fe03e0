// Which frame of an animated mesh a render frame shows: the playback of a
// mesh proxy by speed, offset and playback type.
#pragma once

namespace LUtils {

enum MeshPlayback { meshPlaybackLoop = 0, meshPlaybackOnce = 1, meshPlaybackPingPong = 2, meshPlaybackStill = 3 };

// The frame value handed to MeshInterface::setFrame (in [0, frames) for a
// mesh of at least two frames; 0 otherwise) and the velocity multiplier
// that goes with it (negative when the frames play backwards).
struct MeshFrameChoice {
  double frame;
  float multiplier;
};

// renderFrame: the renderer's frame number; an unknown playback type loops.
MeshFrameChoice selectMeshFrame(double renderFrame, int frames, int playback, float speed, float offset);

} // namespace LUtils
