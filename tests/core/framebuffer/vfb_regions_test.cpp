// The frame buffer's region hand-in: a finished region's colour, background
// and depth pixels land in the image where the region overlaps it, and
// nothing else of the image changes; regions over the edges and outside it
// included. The truth is a model image kept by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/src/framebuffer/lm_region_data.h"
#include "lumo/render_channel.h"
#include "tests/support/render_fixtures.h"

using namespace LUtils;
using render_fixtures::RenderSetup;

namespace {

// A value no two (pixel, channel, round) share.
float pattern(int x, int y, int c, int round) { return float(round * 1000000 + (y + 50) * 1000 + (x + 50) * 4 + c); }

} // namespace

TEST(FrameBufferRegions, RegionsLandWhereTheyOverlapTheImage) {
  const int w = 10, h = 7;
  RenderSetup setup(w, h, 4, 1);
  ASSERT_EQ(setup.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  const int aliases[3] = {aliasRGBColor, aliasBackground, aliasZDepth};
  // The model: the image as the render left it.
  std::vector<Color> model[3];
  for (int a = 0; a < 3; ++a)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Color c;
        ASSERT_TRUE(setup.vfb->getPixel(aliases[a], x, y, c));
        model[a].push_back(c);
      }
  struct Rect {
    int x0, y0, x1, y1;
  } rects[] = {{0, 0, 4, 4},   {4, 0, 8, 4},    {8, 4, 12, 8},  {-3, -2, 2, 3}, {-5, 5, 15, 6},
               {3, 3, 4, 4},   {12, 0, 16, 4},  {0, 9, 4, 12},  {-4, -4, 0, 0}, {0, 0, 10, 7},
               {-1, -1, 11, 8}, {9, 6, 10, 7}};
  RegionDoneCallback *out = setup.vfbReceiver;
  int round = 0;
  for (const Rect &r : rects) {
    ++round;
    auto *region = static_cast<LMRegionData *>(out->newOutputRegion(0));
    ASSERT_NE(region, nullptr);
    RegionInfo info;
    info.x0 = r.x0, info.y0 = r.y0, info.x1 = r.x1, info.y1 = r.y1;
    info.width = r.x1 - r.x0, info.height = r.y1 - r.y0;
    region->setRegionInfo(&info);
    for (int c = 0; c < region->getNumChannels(); ++c) {
      ChannelBufferInfo *rec = region->channelRecord(c);
      int a = 0;
      while (a < 3 && aliases[a] != rec->alias) ++a;
      if (a == 3 || !rec->store) continue;
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
          unsigned char *p = rec->store->pixel(int64_t(y - r.y0) * info.width + (x - r.x0));
          ASSERT_NE(p, nullptr);
          const float v[3] = {pattern(x, y, 3 * a, round), pattern(x, y, 3 * a + 1, round),
                              pattern(x, y, 3 * a + 2, round)};
          std::memcpy(p, v, a == 2 ? 4 : 12);
          if (x < 0 || y < 0 || x >= w || y >= h) continue;
          model[a][size_t(y) * w + size_t(x)] = a == 2 ? Color(v[0]) : Color(v[0], v[1], v[2]);
        }
    }
    out->regionDone(region, 0);
    out->deleteOutputRegion(region, 0);
    int wrong = 0;
    for (int a = 0; a < 3; ++a)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          Color c;
          ASSERT_TRUE(setup.vfb->getPixel(aliases[a], x, y, c));
          const Color &m = model[a][size_t(y) * w + size_t(x)];
          wrong += c.r != m.r || c.g != m.g || c.b != m.b;
        }
    EXPECT_EQ(wrong, 0) << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
  }
}
