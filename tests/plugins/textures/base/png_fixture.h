// PNG files for the image textures' tests, written here byte by byte (the
// image data in one stored deflate block), so that the core's reader meets
// a file it did not write.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TexFixtures {

inline uint32_t pngCrc(const std::string &bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline std::string pngU32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string pngChunk(const char *type, const std::string &data) {
  const std::string body = std::string(type, 4) + data;
  return pngU32(uint32_t(data.size())) + body + pngU32(pngCrc(body));
}

// An 8-bit RGBA PNG of w x h pixels (rows from the top), its image data in
// one stored deflate block, so at most 64 KiB of it.
inline std::string rgbaPng(int w, int h, const std::vector<uint8_t> &pixels) {
  std::string raw;
  for (int y = 0; y < h; y++) {
    raw += char(0);
    raw.append(reinterpret_cast<const char *>(&pixels[size_t(y * w * 4)]), size_t(w * 4));
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521u;
    b = (b + a) % 65521u;
  }
  const uint16_t n = uint16_t(raw.size());
  std::string z{char(0x78), char(0x01), char(1), char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
  z += raw + pngU32((b << 16) | a);
  const std::string ihdr = pngU32(uint32_t(w)) + pngU32(uint32_t(h)) + std::string{8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", z) + pngChunk("IEND", "");
}

// A file name under dir of this process alone: test cases of one executable
// run as processes side by side.
inline std::string processFile(const std::string &dir, const char *stem) {
  return dir + stem + "_" + std::to_string(long(::getpid())) + ".png";
}

} // namespace TexFixtures
