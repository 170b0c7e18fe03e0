// The frame buffer's row interface: rows of 4-float pixels land in the image
// as rendered regions do; rows and pixels outside it are dropped.
#include <gtest/gtest.h>

#include "lumo/vfb_rows.h"
#include "tests/support/render_fixtures.h"

using namespace LUtils;
using render_fixtures::RenderSetup;

TEST(FrameBufferRows, RowsReachTheImage) {
  RenderSetup setup(6, 4, 4, 1);
  setup.fdata.background = Color(0.1f, 0.2f, 0.3f);
  ASSERT_EQ(setup.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  auto *rows = static_cast<FrameBufferRows *>(setup.vfb->newInterface(EXT_IMAGE_BUFFER_SERVICE));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->getInterfaceID(), EXT_IMAGE_BUFFER_SERVICE);
  EXPECT_EQ(setup.vfb->newInterface(EXT_IMAGE_BUFFER_SERVICE), rows);
  EXPECT_EQ(setup.vfb->newInterface(EXT_IMAGE_BUFFER_SERVICE + 1), nullptr);

  std::vector<float> pixels;
  for (int x = 0; x < 8; ++x)
    for (float v : {0.125f * x, 0.5f, 1.0f - 0.125f * x, 1.0f}) pixels.push_back(v);
  EXPECT_EQ(rows->setRow(0, 2, 8, pixels.data()), 1); // two pixels past the right edge
  for (int x = 0; x < 6; ++x) {
    Color c;
    ASSERT_TRUE(setup.vfb->getPixel(126, x, 2, c));
    EXPECT_FLOAT_EQ(c.r, 0.125f * x) << x;
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 1.0f - 0.125f * x);
  }
  // The other rows keep the render.
  Color c;
  ASSERT_TRUE(setup.vfb->getPixel(126, 3, 1, c));
  EXPECT_FLOAT_EQ(c.b, 0.3f);
  struct Case {
    int row, count;
    const float *data;
  } refused[] = {{-1, 6, pixels.data()}, {4, 6, pixels.data()}, {0, 0, pixels.data()}, {0, 6, nullptr}};
  for (const Case &r : refused) EXPECT_EQ(rows->setRow(0, r.row, r.count, r.data), 0) << r.row << " " << r.count;
}
