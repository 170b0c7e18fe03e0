// BitmapBufferInterface (EXT_BITMAP_BUFFER): an image that textures and
// other plug-ins look colours up in, by pixel or by uv with optional
// filtering over a footprint.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "utils/math/color.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// Offered by bitmap-buffer plug-ins. Every operation may be called from many
// render threads at once; the image changes only in the plug-in's own
// renderBegin and frameBegin. Colours are linear (the image's values raised
// to its gamma), alpha as stored. uv (0, 0) is the lower left corner of the
// image and (1, 1) the upper right; pixel (x, y) counts from the upper left,
// as the file stores rows. Without an image every colour is (0, 0, 0, 0) and
// the size is 0 x 0. The operations keep this order.
class BitmapBufferInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_BITMAP_BUFFER; }

  // The colour of pixel (x, y); (0, 0, 0, 0) outside the image.
  virtual AColor &getPixelColor(AColor &out, int x, int y) = 0;
  // The colour at (u, v), interpolated between pixel centres. With tile the
  // image repeats outside the unit square, else its border pixels extend.
  virtual AColor &getBitmapColor(AColor &out, float u, float v, int tile) = 0;
  // The colour at (u, v) filtered over a footprint of du x dv in uv units.
  virtual AColor &getFilteredBitmapColor(AColor &out, float u, float v, float du, float dv, int tile) = 0;
  // The smallest and largest values of each component over the image.
  virtual void getBitmapColorBounds(AColor &minimum, AColor &maximum) = 0;
  // Width and height in pixels.
  virtual void getBitmapSize(int &width, int &height) = 0;
};

} // namespace LUtils
