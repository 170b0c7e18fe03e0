// IPixelPipe: turns rows of the sample store's accumulation buffer (colour
// sums and counts per pixel) into display colours. The image buffer's
// read-out picks one pipe per refresh.
#pragma once

#include "plugins/rtengine/RTEngine/image/sample_entry.h"

namespace LUtils {

// Used by the one thread doing a read-out. Colours are three floats a cell
// out of convert, four (RGBA) a pixel out of expand.
class IPixelPipe {
public:
  virtual ~IPixelPipe() = default;
  // Reads the entries from `source` (rows `stride` entries apart) and writes
  // colours to `out`; answers the cells written.
  virtual int convert(const SampleEntry *source, int width, int stride, float *out) = 0;
  // Spreads the cells of one convert (`cells` of them) over full-resolution
  // RGBA rows; answers the rows written.
  virtual int expand(const float *cells, float *out, int count) = 0;
  // Calls of convert that cover the image.
  virtual int rowGroups() = 0;
  // Whether convert works on groups of rows and needs expand.
  virtual bool hasLevels() = 0;
};

} // namespace LUtils
