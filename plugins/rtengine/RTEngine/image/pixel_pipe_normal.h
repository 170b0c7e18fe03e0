// PixelPipeNormal: every pixel shows the average of its samples.
#pragma once

#include "plugins/rtengine/RTEngine/image/pixel_pipe.h"

namespace LUtils {

class PixelPipeNormal : public IPixelPipe {
public:
  explicit PixelPipeNormal(int rows) : rows(rows) {}
  // One row; a pixel without samples is black.
  int convert(const SampleEntry *source, int width, int stride, float *out) override;
  int expand(const float *, float *, int) override { return 1; }
  int rowGroups() override { return rows; }
  bool hasLevels() override { return false; }

private:
  int rows;
};

} // namespace LUtils
