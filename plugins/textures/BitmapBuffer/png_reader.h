// Reading PNG files of any colour type and depth into 16-bit RGBA samples,
// with bounds on the image size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utils/memory/reader_limits.h"

namespace LUtils {

struct PngPixels {
  int width = 0, height = 0;
  // The largest sample value: 255 for files of up to 8 bits, 65535 for 16.
  int maxValue = 255;
  // width x height x 4 samples (red, green, blue, alpha), rows from the top.
  std::vector<uint16_t> samples;
};

// Images above this many pixels are refused rather than allocated.
constexpr int64_t kMaxPngPixels = kMaxImagePixels;

// True for a file that starts with the PNG signature.
bool isPngFile(const char *path);

// Grey, palette, RGB, with or without alpha or a transparent colour, 1 to 16
// bits, interlaced or not. False with the reason in error for a file that
// cannot be read, is not a PNG, is damaged or truncated, or is too large;
// out is then empty.
bool readPng(const char *path, PngPixels &out, std::string &error);

} // namespace LUtils
