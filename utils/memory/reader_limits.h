// The limits every reader of outside image bytes holds to, whatever library
// decodes them (libpng for the bitmap plug-in's PNG files; any other reader
// sets its library's own limits from these): a file asks for no more memory
// than these allow before its data has arrived.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LUtils {

// Pixels of one image, and pixels along one side.
constexpr int64_t kMaxImagePixels = int64_t(1) << 25;
constexpr uint32_t kMaxImageSide = 1u << 16;
// Bytes of one chunk of a file (a palette, a profile, a text, an unknown
// chunk) held in memory at once, and compressed metadata once inflated:
// far more than a real file's, far less than memory.
constexpr size_t kMaxImageChunkBytes = size_t(8) << 20;
// Ancillary chunks (texts, unknown chunks, sample tables) kept of one file.
constexpr uint32_t kMaxImageChunks = 1000;

} // namespace LUtils
