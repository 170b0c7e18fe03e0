// The pixel pipes: averages, block sizes by level, the block preview's fill
// from the coarse block, and black where no sample is near.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/rtengine/RTEngine/image/pixel_pipe_normal.h"
#include "plugins/rtengine/RTEngine/image/pixel_pipe_tamsel1.h"

using namespace LUtils;

namespace pixelpipe {

TEST(PixelPipeNormal, AveragesAndShowsEmptyPixelsBlack) {
  std::vector<SampleEntry> row(2);
  row[0].r = 2;
  row[0].g = 4;
  row[0].b = 6;
  row[0].count = 4;
  float out[6] = {9, 9, 9, 9, 9, 9};
  PixelPipeNormal pipe(7);
  EXPECT_EQ(pipe.convert(row.data(), 2, 2, out), 2);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 1.5f);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(out[5], 0.0f);
  EXPECT_EQ(pipe.rowGroups(), 7);
  EXPECT_FALSE(pipe.hasLevels());
  EXPECT_EQ(pipe.expand(out, out, 2), 1);
}

TEST(PixelPipeTamsel1, BlockSizeFollowsTheLevel) {
  const struct {
    int level, block;
  } cases[] = {{0, 4}, {2, 4}, {3, 2}, {14, 2}, {15, 1}, {62, 1}};
  for (const auto &c : cases) {
    PixelPipeTamsel1 pipe(c.level, 16, 16);
    EXPECT_EQ(pipe.blockSize(), c.block) << c.level;
    EXPECT_EQ(pipe.rowGroups(), 16 / (2 * c.block)) << c.level;
    EXPECT_TRUE(pipe.hasLevels());
  }
}

// A 16 x 16 image, level 0 (B = 4): one sample in pixel (5, 1) of the
// first 8 x 8 coarse block, one in (2, 6) of the block below it... none in
// the coarse block (8..15, 0..7).
TEST(PixelPipeTamsel1, EmptyBlocksTakeTheirCoarseBlocksFirstSample) {
  const int w = 16;
  std::vector<SampleEntry> image(size_t(w) * 16);
  auto put = [&](int x, int y, double v) {
    SampleEntry &e = image[size_t(y) * w + size_t(x)];
    e.r = e.g = e.b = v;
    e.count = 1;
  };
  put(5, 1, 2.0); // cell (1, 0) of group 0
  put(1, 6, 4.0); // cell (0, 1) of group 0
  put(3, 5, 8.0); // cell (0, 1) of group 0 as well
  PixelPipeTamsel1 pipe(0, w, 16);
  std::vector<float> cells(3 * 8);
  ASSERT_EQ(pipe.convert(image.data(), w, w, cells.data()), 8);
  auto cell = [&](int row, int j) { return cells[size_t(3 * (row * 4 + j))]; };
  EXPECT_FLOAT_EQ(cell(0, 1), 2.0f);
  EXPECT_FLOAT_EQ(cell(1, 0), 6.0f);
  // Cell (0, 0) is empty: the first pixel with samples of its coarse block
  // in scan order is (5, 1).
  EXPECT_FLOAT_EQ(cell(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(cell(1, 1), 2.0f);
  // Nothing in the right coarse block: black, not a division by zero.
  for (int row = 0; row < 2; ++row)
    for (int j = 2; j < 4; ++j) {
      EXPECT_EQ(cells[size_t(3 * (row * 4 + j))], 0.0f);
      EXPECT_EQ(cells[size_t(3 * (row * 4 + j) + 2)], 0.0f);
    }
  std::vector<float> rgba(size_t(w) * 8 * 4, -1.0f);
  EXPECT_EQ(pipe.expand(cells.data(), rgba.data(), 8), 8);
  EXPECT_FLOAT_EQ(rgba[size_t(4 * (0 * w + 5))], 2.0f);
  EXPECT_FLOAT_EQ(rgba[size_t(4 * (7 * w + 3))], 6.0f);
  EXPECT_EQ(rgba[size_t(4 * (7 * w + 15))], 0.0f);
  EXPECT_EQ(rgba[size_t(4 * (7 * w + 15) + 3)], 1.0f);
}

} // namespace pixelpipe
