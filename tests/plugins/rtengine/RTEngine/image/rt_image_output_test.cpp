// The window image's channel bytes and the read-out of an image without
// samples.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/rtengine/RTEngine/image/rt_image_output.h"

using namespace LUtils;

namespace {

TEST(ImageOutput, WindowBytes) {
  // The expected bytes fit scaling by 256, dropping the fraction and clamping to 0..255: 1.5 / 256
  // gives 1, not 2, and 1.0 would reach 256 but gives 255.
  const struct {
    float v;
    int byte;
  } cases[] = {{1.0f, 255},        {0.4f / 256.0f, 0}, {0.0f, 0},           {-3.0f, 0}, {2.0f, 255},
               {0.5f, 128},        {1.5f / 256.0f, 1}, {254.5f / 256.0f, 254}};
  for (const auto &c : cases) EXPECT_EQ(int(windowByte(c.v)), c.byte) << c.v;
}

TEST(ImageOutput, APixelWithoutSamplesIsBlack) {
  RTImageBuffer image;
  image.setup(16, 8, nullptr, nullptr, nullptr);
  // Filled with 7 so that the zeros expected below must have been written by outputToWindow.
  std::vector<uint8_t> rgb(16 * 8 * 3, 7);
  int rows = 0;
  readOutRows(image, nullptr, [&](int, const float *px) {
    ++rows;
    // Pixels are four floats apart here, against three bytes in rgb; only the first channel is
    // checked.
    for (int i = 0; i < 16 * 4; i += 4) EXPECT_EQ(px[i], 0.0f);
  });
  EXPECT_EQ(rows, 8);
  outputToWindow(image, nullptr, rgb);
  EXPECT_EQ(rgb, std::vector<uint8_t>(16 * 8 * 3, 0));
  EXPECT_EQ(image.store.readOut, 1);
}

} // namespace
