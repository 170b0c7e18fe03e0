// CoverageChannel: an "Alpha" output channel whose pixel is one minus the
// mean transparency of the pixel's sample, for render fixtures whose frame
// buffer keeps an alpha image.
#pragma once

#include <cstring>

#include "lumo/fragment_manager.h"
#include "lumo/render_channel.h"

namespace render_fixtures {

class CoverageChannel : public LUtils::RenderChannel {
public:
  int getType() override { return LUtils::channelFloat; }
  int getAlias() override { return LUtils::aliasAlpha; }
  const char *getName() override { return "Alpha"; }
  int getFlags() override { return LUtils::channelNoFragmentData; }
  void initPixels(void *block, int count) override { std::memset(block, 0, size_t(count) * 4); }
  void writeSample(int, int, void *pixel, LUtils::Fragment *, LUtils::Fragment *tagged, float, int) override {
    if (!pixel || !tagged) return;
    float t[3] = {0, 0, 0};
    tagged->getValue(3, t);
    const float a = 1.0f - (t[0] + t[1] + t[2]) / 3.0f;
    std::memcpy(pixel, &a, 4);
  }
};

} // namespace render_fixtures
