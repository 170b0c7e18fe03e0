// The image's read-out: the store's pixel sums through a pixel pipe and the
// sequence's pixel transform into the window image (8-bit RGB), the frame
// buffer's rows or its pixels; and FrameBufferImageOutput, the output of a run without a
// window of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"

namespace LUtils {

class FrameBufferRows;
class LumoRenderer;
class LumoVFB;
class PixelColorTransform;
class RegionDoneCallback;

// Sets the store's read-out byte and hands every image row, as width RGBA
// floats, to row (row index, pixels). Callers hold the image buffer's lock
// and the store's. transform may be null (colours as they are).
void readOutRows(RTImageBuffer &image, PixelColorTransform *transform,
                 const std::function<void(int, const float *)> &row);

// A channel value of the window image: round(clamp(v x 256 - 0.5, 0, 255)).
uint8_t windowByte(float v);

void outputToWindow(RTImageBuffer &image, PixelColorTransform *transform, std::vector<uint8_t> &rgb);
void outputToFrameBufferRows(RTImageBuffer &image, PixelColorTransform *transform, FrameBufferRows &rows);
// Pixel by pixel, for a frame buffer without the row interface: each pixel
// filled as the one-pixel rectangle (x, y, x + 1, y + 1) of pixels.
void outputToFrameBufferPixels(RTImageBuffer &image, PixelColorTransform *transform, RegionDoneCallback &pixels);

// The pixel transform of the core's sequence now (null without one): a
// full reload ends the sequence, freeing it, and begins it with a new one.
PixelColorTransform *sequenceColorTransform(LumoRenderer *core);

// Shows every merge in the frame buffer through its row interface, or pixel
// by pixel through a region receiver of its own when the frame buffer offers
// none, and keeps the window image that a preview window paints; the
// sequence's pixel transform is looked up at every merge.
class FrameBufferImageOutput : public RTImageOutput {
public:
  FrameBufferImageOutput(LumoVFB *frameBuffer, LumoRenderer *core);
  ~FrameBufferImageOutput();
  FrameBufferImageOutput(const FrameBufferImageOutput &) = delete;
  FrameBufferImageOutput &operator=(const FrameBufferImageOutput &) = delete;

  void show(RTImageBuffer &image, bool fromClients) override;
  void refresh(RTImageBuffer &) override {}

private:
  LumoVFB *frameBuffer;
  FrameBufferRows *rows = nullptr;
  RegionDoneCallback *pixels = nullptr;
  LumoRenderer *core;
};

} // namespace LUtils
