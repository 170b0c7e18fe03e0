// SoftImage PIC: a 104-byte big-endian header, the channel packets that say
// how each scanline is laid out, then the scanlines from the top.
#include "core/src/imageio/pic_file.h"

#include <cstring>

namespace LUtils {

namespace {

constexpr uint32_t kMagic = 0x5380F634;
constexpr float kVersion = 3.71f;
constexpr uint16_t kFullFrame = 3;
constexpr uint8_t kUncompressed = 0, kPureRle = 1, kMixedRle = 2;
constexpr size_t kHeaderSize = 104;
constexpr int kMaxPackets = 8;
constexpr uint8_t kRed = 0x80, kGreen = 0x40, kBlue = 0x20, kAlpha = 0x10;

void put16(std::vector<unsigned char> &b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

void put32(std::vector<unsigned char> &b, uint32_t v) {
  put16(b, uint16_t(v >> 16));
  put16(b, uint16_t(v));
}

void putFloat(std::vector<unsigned char> &b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(b, v);
}

uint32_t get32(const unsigned char *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// One packet's part of a scanline, decoded into `row` (width RGBA pixels)
// at the packet's channel slots; false when its bytes run past the end or a
// run past the line's width.
bool decodePacket(const unsigned char *b, size_t size, size_t &at, uint8_t type, const std::vector<int> &slots,
                  size_t width, uint8_t *row) {
  const size_t channels = slots.size();
  auto have = [&](size_t n) { return n <= size - at; };
  auto put = [&](size_t x, const unsigned char *value) {
    for (size_t c = 0; c < channels; ++c) row[4 * x + size_t(slots[c])] = value[c];
  };
  if (type == kUncompressed) {
    if (!have(width * channels)) return false;
    for (size_t x = 0; x < width; ++x) put(x, b + at + x * channels);
    at += width * channels;
    return true;
  }
  for (size_t x = 0; x < width;) {
    if (!have(1)) return false;
    size_t count = b[at++];
    bool raw = false;
    if (type == kPureRle) {
      if (count == 0) return false;
    } else if (count < 128) {
      raw = true;
      count += 1;
    } else if (count == 128) {
      if (!have(2)) return false;
      count = size_t(b[at]) << 8 | b[at + 1];
      at += 2;
      if (count == 0) return false;
    } else {
      count -= 127;
    }
    if (count > width - x || !have(raw ? count * channels : channels)) return false;
    for (size_t i = 0; i < count; ++i) put(x + i, b + at + (raw ? i * channels : 0));
    at += raw ? count * channels : channels;
    x += count;
  }
  return true;
}

// Channels [first, first + count) of a row of `stride`-byte pixels, mixed
// run-length coded: runs of two or more equal pixels as a count and one
// value, the pixels between them as raw blocks of up to 128.
void putMixedRle(std::vector<unsigned char> &b, const uint8_t *row, size_t width, size_t stride, size_t first,
                 size_t count) {
  auto same = [&](size_t i, size_t j) {
    return std::memcmp(row + i * stride + first, row + j * stride + first, count) == 0;
  };
  auto value = [&](size_t i) { b.insert(b.end(), row + i * stride + first, row + i * stride + first + count); };
  size_t x = 0;
  while (x < width) {
    size_t run = 1;
    while (x + run < width && run < 65535 && same(x, x + run)) ++run;
    if (run >= 2) {
      if (run <= 128) {
        b.push_back(uint8_t(127 + run));
      } else {
        b.push_back(128);
        put16(b, uint16_t(run));
      }
      value(x);
      x += run;
      continue;
    }
    // Raw pixels up to the next run of two.
    size_t raw = 1;
    while (x + raw < width && raw < 128 && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) ++raw;
    b.push_back(uint8_t(raw - 1));
    for (size_t i = 0; i < raw; ++i) value(x + i);
    x += raw;
  }
}

} // namespace

bool decodePic(const unsigned char *b, size_t size, const ImageReadLimits &limits, ImageFileData &out,
               std::string &error) {
  out = ImageFileData();
  if (size < kHeaderSize || get32(b) != kMagic || std::memcmp(b + 88, "PICT", 4) != 0) {
    error = "the SoftImage PIC header is damaged or cut short";
    return false;
  }
  const size_t width = size_t(b[92]) << 8 | b[93], height = size_t(b[94]) << 8 | b[95];
  if (width == 0 || height == 0 || int64_t(width) > limits.maxSide || int64_t(height) > limits.maxSide ||
      int64_t(width * height) > limits.maxPixels) {
    error = "the image of " + std::to_string(width) + " x " + std::to_string(height) +
            (width && height ? " pixels is too large" : " pixels is empty");
    return false;
  }
  size_t at = kHeaderSize;
  struct Packet {
    uint8_t type;
    std::vector<int> slots; // RGBA places of its channels, in file order
  };
  std::vector<Packet> packets;
  bool alpha = false;
  for (bool chained = true; chained;) {
    if (size - at < 4 || int(packets.size()) == kMaxPackets) {
      error = "the SoftImage PIC channel packets are damaged or cut short";
      return false;
    }
    const unsigned char *p = b + at;
    at += 4;
    chained = p[0] != 0;
    Packet packet{p[2], {}};
    int slot = 0;
    for (uint8_t bit = kRed; bit >= kAlpha; bit >>= 1, ++slot)
      if (p[3] & bit) packet.slots.push_back(slot);
    if (p[1] != 8 || p[2] > kMixedRle || packet.slots.empty()) {
      error = "the SoftImage PIC file has a packet of a kind not read (only 8-bit channels are)";
      return false;
    }
    alpha = alpha || (p[3] & kAlpha);
    packets.push_back(std::move(packet));
  }
  std::vector<uint8_t> row(width * 4);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) row[4 * x + 3] = 255;
    for (const Packet &p : packets)
      if (!decodePacket(b, size, at, p.type, p.slots, width, row.data())) {
        error = "the SoftImage PIC scanline data is damaged or cut short at line " + std::to_string(y);
        out = ImageFileData();
        return false;
      }
    // Memory grows with the lines the file holds.
    for (uint8_t v : row) out.rgba.push_back(float(v) / 255.0f);
  }
  out.width = int(width);
  out.height = int(height);
  out.fileChannels = alpha ? 4 : 3;
  return true;
}

bool encodePic(int width, int height, int channels, const uint8_t *pixels, std::vector<unsigned char> &bytes,
               std::string &error) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    error = "the SoftImage PIC format holds 1 to 65535 pixels a side";
    return false;
  }
  if (channels != 3 && channels != 4) {
    error = "the SoftImage PIC format takes RGB or RGBA pixels";
    return false;
  }
  const size_t w = size_t(width), h = size_t(height), n = size_t(channels);
  bytes.clear();
  bytes.reserve(104 + 8 + w * h * n);
  put32(bytes, kMagic);
  putFloat(bytes, kVersion);
  bytes.resize(bytes.size() + 80, 0); // comment
  bytes.insert(bytes.end(), {'P', 'I', 'C', 'T'});
  put16(bytes, uint16_t(width));
  put16(bytes, uint16_t(height));
  putFloat(bytes, 1.0f); // pixel ratio
  put16(bytes, kFullFrame);
  put16(bytes, 0);
  // Packets: chained flag, bits per channel, encoding, channel bits.
  bytes.insert(bytes.end(), {uint8_t(n == 4 ? 1 : 0), 8, kMixedRle, uint8_t(kRed | kGreen | kBlue)});
  if (n == 4) bytes.insert(bytes.end(), {0, 8, kMixedRle, kAlpha});
  for (size_t y = 0; y < h; ++y) {
    const uint8_t *row = pixels + y * w * n;
    putMixedRle(bytes, row, w, n, 0, 3);
    if (n == 4) putMixedRle(bytes, row, w, n, 3, 1);
  }
  return true;
}

} // namespace LUtils
