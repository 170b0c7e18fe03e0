// The block-preview pixel pipe.
#include "plugins/rtengine/RTEngine/image/pixel_pipe_tamsel1.h"

#include <algorithm>

namespace LUtils {

namespace {

// Counts the shifts until v is zero, starting from -1: 8 takes four shifts and gives 3, while 0
// would give -1. The caller passes at least 1.
int floorLog2(unsigned v) {
  int k = -1;
  while (v) {
    v >>= 1;
    ++k;
  }
  return k;
}

// 3 - floor(log2 sqrt(level + 1)) - 1, in integers: single-precision
// logarithms can round floor(ln 8 / ln 2) down to 2.
int blockShift(int level) {
  // Halving the whole logarithm equals taking the floor of log2 of the root. Level 0 gives shift 2
  // (B = 4), level 3 gives 1, level 15 gives 0, and level 63 would give -1 without the clamp.
  const int halfLog = floorLog2(unsigned(std::max(level, 0)) + 1) / 2;
  return std::max(0, 3 - halfLog - 1);
}

} // namespace

// The vectors are sized from width and shift, so both must stay declared before them. Width 100 at
// shift 2 gives 25 cells a row and 12 coarse blocks.
PixelPipeTamsel1::PixelPipeTamsel1(int lvl, int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)), level(uint8_t(lvl)), shift(blockShift(lvl)),
      cellCounts(size_t(2) * size_t(width >> shift)), coarseCounts(size_t(width >> (shift + 1))),
      coarseColours(size_t(3) * size_t(width >> (shift + 1))) {}

int PixelPipeTamsel1::convert(const SampleEntry *source, int w, int stride, float *out) {
  const int B = 1 << shift;
  // Bounding w by the constructor's width keeps the cell indexes inside cellCounts. Columns that
  // do not fill a whole block are left out here.
  const int n = std::min(w, width) >> shift;
  const int coarse = int(coarseCounts.size());
  std::fill(out, out + 6 * size_t(n), 0.0f);
  std::fill(cellCounts.begin(), cellCounts.end(), uint16_t(0));
  std::fill(coarseCounts.begin(), coarseCounts.end(), uint16_t(0));
  std::fill(coarseColours.begin(), coarseColours.end(), 0.0f);
  for (int r = 0; r < 2 * B; ++r) {
    const SampleEntry *row = source + size_t(r) * size_t(stride);
    const int c = r / B;
    for (int j = 0; j < n << shift; ++j) {
      const int cell = c * n + (j >> shift);
      out[3 * cell] += float(row[j].r);
      out[3 * cell + 1] += float(row[j].g);
      out[3 * cell + 2] += float(row[j].b);
      cellCounts[size_t(cell)] = uint16_t(cellCounts[size_t(cell)] + row[j].count);
    }
    for (int j = 0; j < n << shift; ++j) {
      const int k = j >> (shift + 1);
      // A coarse block is closed once a pixel with samples has filled it. With an odd n the last
      // cell has no coarse block: 25 cells and 12 blocks give k = 12, which is skipped.
      if (k >= coarse || coarseCounts[size_t(k)] != 0) continue;
      coarseColours[3 * size_t(k)] += float(row[j].r);
      coarseColours[3 * size_t(k) + 1] += float(row[j].g);
      coarseColours[3 * size_t(k) + 2] += float(row[j].b);
      coarseCounts[size_t(k)] = uint16_t(row[j].count);
    }
  }
  for (int cell = 0; cell < 2 * n; ++cell) {
    float *colour = out + 3 * cell;
    const unsigned count = cellCounts[size_t(cell)];
    if (count != 0) {
      for (int k = 0; k < 3; ++k) colour[k] /= float(count);
      continue;
    }
    const size_t k = size_t((cell % n) / 2);
    const unsigned cc = k < coarseCounts.size() ? coarseCounts[k] : 0u;
    for (int i = 0; i < 3; ++i) colour[i] = cc != 0 ? coarseColours[3 * k + size_t(i)] / float(cc) : 0.0f;
  }
  return 2 * n;
}

int PixelPipeTamsel1::expand(const float *cells, float *out, int count) {
  const int B = 1 << shift;
  const int n = count / 2;
  for (int r = 0; r < 2 * B; ++r) {
    const int c = r / B;
    float *row = out + size_t(r) * size_t(width) * 4;
    for (int j = 0; j < width; ++j) {
      // The clamp repeats the last cell over the columns convert left out: at width 102 and shift
      // 2, columns 100 and 101 take cell 24.
      const int cell = c * n + std::min(j >> shift, std::max(n - 1, 0));
      for (int k = 0; k < 3; ++k) row[4 * j + k] = n > 0 ? cells[3 * cell + k] : 0.0f;
      row[4 * j + 3] = 1.0f;
    }
  }
  return 2 * B;
}

} // namespace LUtils
