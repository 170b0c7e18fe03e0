// PixelBufferInterface: reads the pixels of an image region in 8-bit, 16-bit
// and float formats (PixelFormat). Offered by image-output regions; called by
// whoever shows or saves the region, one thread at a time.
#pragma once

#include <cstdint>

#include "lumo/color_filter.h"
#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// A rectangle in region pixels: origin, far corner (exclusive) and size.
struct PixelRect {
  int x = 0, y = 0, x1 = 0, y1 = 0, w = 0, h = 0;
};

// What getChannelInfo reports; name points into the region.
struct PixelChannelInfo {
  int type = 0;
  const char *name = nullptr;
  int alias = -1;
};

// Operations after the five of PluginInterface, in this order.
class PixelBufferInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_PIXEL_BUFFER_INTERFACE; }
  const char *getInterfaceName() override { return "EXT_PIXEL_BUFFER_INTERFACE"; }

  virtual int getWidth() = 0;
  virtual int getHeight() = 0;
  // Converts rect of channel `channel` into `buffer` (row by row, w pixels a
  // row), taking alpha from channel `alphaChannel` when that one is stored
  // (else 1). Colour channels except alpha pass through the filters. 1 when
  // written, 0 when refused (rectangle outside the region, buffer too small,
  // bad channel, channel without pixels or of an unknown type).
  virtual int getPixels(int channel, int alphaChannel, const PixelRect &rect, int format, int64_t bufferSize,
                        void *buffer, bool bgr, int filterCount, ColorFilter *const *filters) = 0;
  virtual int getNumChannels() = 0;
  // 1, or 0 for a bad index.
  virtual int getChannelInfo(int index, PixelChannelInfo *out) = 0;
  // Index of the last channel with that alias, or -1.
  virtual int findChannel(int alias) = 0;
};

} // namespace LUtils
