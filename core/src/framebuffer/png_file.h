// Writing 8-bit PNG files through libpng, by way of a temporary file in the
// target's folder that replaces the target only when complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LUtils {

// rows: height rows of width * channels bytes (channels 3 RGB, 4 RGBA).
// False on any failure, with the reason in error; the target is then as it
// was.
bool writePng8(const std::string &path, int width, int height, int channels, const std::vector<uint8_t> &pixels,
               std::string &error);

// The 8-bit level of a linear value: min(255, floor(clamp(v, 0, 1) * 256)).
inline uint8_t quantize8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v > 1.0f) v = 1.0f;
  const int q = int(v * 256.0f);
  return uint8_t(q > 255 ? 255 : q);
}

} // namespace LUtils
