// Fuzz harness: a region's flat buffer (LMRegionData::setBuffer), as a slave
// sends it; an accepted buffer is written back and its pixels read out.
// First input byte: whether the region already holds a 3 x 2 image.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/src/framebuffer/lm_region_data.h"
#include "core/src/framebuffer/pixel_format.h"
#include "lumo/render_channel.h"

namespace {

class PlainChannel : public LUtils::RenderChannel {
public:
  PlainChannel(int type, int alias, const char *name, int flags)
      : type_(type), alias_(alias), name_(name), flags_(flags) {}
  virtual ~PlainChannel() = default;
  int getType() override { return type_; }
  int getAlias() override { return alias_; }
  const char *getName() override { return name_; }
  int getFlags() override { return flags_; }
  void initPixels(void *block, int count) override {
    std::memset(block, 0, size_t(count) * size_t(LUtils::channelTypeSize(type_)));
  }
  void writeSample(int, int, void *, LUtils::Fragment *, LUtils::Fragment *, float, int) override {}

private:
  int type_, alias_;
  const char *name_;
  int flags_;
};

PlainChannel regionChannels[] = {
    {LUtils::channelColor, 126, "RGB color", 0}, {LUtils::channelFloat, 117, "ZDepth", 0},
    {LUtils::channelNormal, 110, "Normals", 0},  {LUtils::channelPacked, 100, "Render ID", 0},
    {LUtils::channelVec2, 105, "Velocity", 0},   {LUtils::channelColor, 125, "Alpha", LUtils::channelNoStore},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  auto *region = new LUtils::LMRegionData;
  LUtils::RenderChannel *list[6];
  for (int i = 0; i < 6; ++i) list[i] = &regionChannels[i];
  region->setChannels(list, 6);
  if (data[0] & 1) {
    LUtils::RegionInfo info;
    info.x0 = 1, info.y0 = 2, info.x1 = 4, info.y1 = 4, info.width = 3, info.height = 2;
    region->setRegionInfo(&info);
    region->prepareStores();
  }
  if (region->setBuffer(data + 1, int64_t(size - 1)) == 1) {
    // The region is written back whole; stores it made were paid for by
    // the buffer, so it cannot be much larger.
    const int64_t needed = region->getBuffer(nullptr, 0);
    if (needed > 0 && needed <= (int64_t(64) << 20)) {
      std::vector<unsigned char> back(static_cast<size_t>(needed));
      if (region->getBuffer(back.data(), needed) != 1) std::abort();
    }
    LUtils::PixelRect rect;
    rect.w = std::min(region->getWidth(), 8), rect.h = std::min(region->getHeight(), 8);
    rect.x1 = rect.w, rect.y1 = rect.h;
    std::vector<unsigned char> pixels(size_t(rect.w) * size_t(rect.h) * 16 + 16);
    for (int c = 0; c < 6; ++c)
      region->getPixels(c, 5, rect, LUtils::pixelRGBAFloat, int64_t(pixels.size()), pixels.data(), false, 0, nullptr);
  }
  delete region;
  return 0;
}
