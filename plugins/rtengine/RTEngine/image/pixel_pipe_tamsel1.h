// PixelPipeTamsel1: the block preview used while the progressive image is in
// its preview levels, so that an image with a few samples per tile already
// looks complete. Pixels are averaged in blocks of B x B (B = 4, 2, 1 as the
// level grows); an empty block takes the first pixel with samples of its
// coarse block (2B x 2B) in scan order.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/rtengine/RTEngine/image/pixel_pipe.h"

namespace LUtils {

class PixelPipeTamsel1 : public IPixelPipe {
public:
  // level: the last merged preview level.
  PixelPipeTamsel1(int level, int width, int height);
  // One group of 2B source rows into two rows of width >> s cells. A cell
  // whose block and coarse block both lack samples is black.
  int convert(const SampleEntry *source, int width, int stride, float *out) override;
  // count: the cells of one convert.
  int expand(const float *cells, float *out, int count) override;
  int rowGroups() override { return height >> (shift + 1); }
  bool hasLevels() override { return true; }

  int blockSize() const { return 1 << shift; }

private:
  int width, height;
  uint8_t level;
  int shift;
  std::vector<uint16_t> cellCounts;
  std::vector<uint16_t> coarseCounts;
  std::vector<float> coarseColours;
};

} // namespace LUtils
