// PNG, written and read here over libpng: nearly every render and test
// writes PNG, and libpng is a small library where the OpenImageIO codec
// module costs a process a third of a second to load.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lumo/image_file.h"

namespace LUtils {

// width x height pixels of 1 (grey), 3 (RGB) or 4 (RGBA) interleaved
// samples, rows from the top: uint8_t, or uint16_t when sixteenBits, as a
// PNG file. Alpha is stored as given (PNG's alpha is never multiplied in).
// False, with the reason, when libpng refuses the image.
bool encodePng(int width, int height, int channels, bool sixteenBits, const void *samples,
               std::vector<unsigned char> &bytes, std::string &error);

// The PNG file open in f, from its start. Palettes become RGB, RGBA where
// the file has a transparency chunk; grey below 8 bits is widened to 8; a
// transparent colour becomes an alpha channel (grey and alpha, or RGBA);
// fileChannels counts the channels so made. Samples are level times
// 1/(2^bits - 1), 8 or 16 bits; gamma, colour profile and significant-bit
// chunks leave the values as stored. Memory follows the data the file
// holds, within the limits. False, with the reason, for a file that is
// damaged, cut short or asks for more than the limits; out is then empty.
bool decodePng(FILE *f, const ImageReadLimits &limits, ImageFileData &out, std::string &error);

// The same decode giving the levels as stored (readPng's record), with the
// failure's reason in the reader's own words alone: libpng's, or the size
// refused, or the chunk whose size libpng refused before the read failed.
bool decodePng(FILE *f, const ImageReadLimits &limits, PngPixels &out, std::string &error);

} // namespace LUtils
