// The image size of a frame, resolved once per image by the renderer.
#pragma once

namespace LUtils {

class LumoFrameData;
class LumoSequenceData;

struct ImageSize {
  int width = 0;
  int height = 0;
};

// Before anything of an image reads the size: a frame without a size of its
// own (a width or height not above 0) takes the output options' (640 x 480
// without them), written back into the frame data, so that the image output
// and the plug-ins read the size the image is rendered at. The size is then
// above 0 on both axes.
ImageSize resolveImageSize(LumoSequenceData &sd, LumoFrameData &fd);

// The frame's size as resolveImageSize left it; 0 x 0 without a frame, and
// never below 0.
ImageSize frameImageSize(const LumoFrameData *fd);

} // namespace LUtils
