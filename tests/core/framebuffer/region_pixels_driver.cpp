// Reads regions out in pixel formats for Python's checks. One command a line:
//   pixel TYPE FORMAT BGR A B C   a 1 x 1 region whose channel of TYPE holds
//                                 A B C (an int for packed channels); prints
//                                 the result and 16 buffer bytes (pre-filled
//                                 with AB) as hex
//   ramp FORMAT                   a 64 x 64 float ramp with a float alpha
//                                 channel; prints both channels' stored bytes
//                                 and the converted pixels as hex
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/src/framebuffer/lm_region_data.h"
#include "core/src/framebuffer/pixel_format.h"
#include "tests/core/framebuffer/test_channels.h"

using namespace LUtils;
using namespace LUtils::testing_channels;

namespace {

std::string hex(const unsigned char *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

LMRegionData *makeRegion(std::vector<RecordingChannel *> &channels, int w, int h) {
  LMRegionData *region = new LMRegionData;
  std::vector<RenderChannel *> list(channels.begin(), channels.end());
  region->setChannels(list.data(), int(list.size()));
  RegionInfo info;
  info.x1 = w;
  info.y1 = h;
  region->setRegionInfo(&info);
  region->prepareStores();
  return region;
}

std::string pixel(std::istringstream &in) {
  int type = 0, format = 0, bgr = 0;
  in >> type >> format >> bgr;
  RecordingChannel channel(type, 1, "channel");
  std::vector<RecordingChannel *> channels{&channel};
  LMRegionData *region = makeRegion(channels, 1, 1);
  unsigned char *p = region->channelRecord(0)->store->pixel(0);
  if (type == channelPacked) {
    int32_t n = 0;
    in >> n;
    std::memcpy(p, &n, 4);
  } else {
    for (int k = 0; k < channelTypeSize(type) / 4; ++k) {
      float v = 0;
      in >> v;
      std::memcpy(p + 4 * k, &v, 4);
    }
  }
  unsigned char buf[16];
  std::memset(buf, 0xAB, sizeof buf);
  PixelRect rect;
  rect.x1 = rect.y1 = rect.w = rect.h = 1;
  const int r = region->getPixels(0, -1, rect, format, sizeof buf, buf, bgr != 0, 0, nullptr);
  delete region;
  return std::to_string(r) + " " + hex(buf, sizeof buf);
}

std::string ramp(std::istringstream &in) {
  int format = 0;
  in >> format;
  const int w = 64, h = 64;
  RecordingChannel value(channelFloat, 1, "value");
  RecordingChannel alpha(channelFloat, 2, "alpha");
  std::vector<RecordingChannel *> channels{&value, &alpha};
  LMRegionData *region = makeRegion(channels, w, h);
  std::vector<float> v(w * h), a(w * h);
  for (int i = 0; i < w * h; ++i) {
    v[size_t(i)] = float(i - 300) / 3000.0f;
    a[size_t(i)] = float(i % 97) / 80.0f - 0.1f;
    std::memcpy(region->channelRecord(0)->store->pixel(i), &v[size_t(i)], 4);
    std::memcpy(region->channelRecord(1)->store->pixel(i), &a[size_t(i)], 4);
  }
  std::vector<unsigned char> out(size_t(pixelFormatBytes(format)) * w * h);
  PixelRect rect;
  rect.x1 = rect.w = w;
  rect.y1 = rect.h = h;
  const int r = region->getPixels(0, 1, rect, format, int64_t(out.size()), out.data(), false, 0, nullptr);
  delete region;
  return std::to_string(r) + " " + hex(reinterpret_cast<unsigned char *>(v.data()), v.size() * 4) + " " +
         hex(reinterpret_cast<unsigned char *>(a.data()), a.size() * 4) + " " + hex(out.data(), out.size());
}

} // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "pixel") std::cout << pixel(in) << "\n";
    else if (cmd == "ramp") std::cout << ramp(in) << "\n";
    else if (!cmd.empty()) std::cout << "unknown command\n";
  }
  return 0;
}
