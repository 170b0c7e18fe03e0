// SoftImage PIC, written and read here: OpenImageIO has no writer for it,
// and its reader takes a cut file, or uncompressed packets, for black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumo/image_file.h"

namespace LUtils {

// width x height pixels of 3 (RGB) or 4 (RGBA) bytes, rows from the top, as
// a PIC file of mixed run-length 8-bit channel packets: an RGB packet, then
// an alpha packet. False, with the reason, for sizes the format cannot hold.
bool encodePic(int width, int height, int channels, const uint8_t *pixels, std::vector<unsigned char> &bytes,
               std::string &error);

// The file's bytes decoded: 8-bit channel packets, uncompressed or pure or
// mixed run-length. False, with the reason, for an image past the limits or
// a header, packet list or scanline data that is damaged or cut short.
bool decodePic(const unsigned char *bytes, size_t size, const ImageReadLimits &limits, ImageFileData &out,
               std::string &error);

} // namespace LUtils
