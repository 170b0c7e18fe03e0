// Fuzz harness: image files through the core's reader, readImageFile, for
// what the core reads itself: the format told by the first bytes, the header
// checks of every format (JPEG's frame, OpenEXR's attributes, the sizes of
// PNG, BMP, SGI and Targa) and the decoders of PNG and SoftImage PIC. A file
// the codec module would decode stops at the module, which the harness
// leaves out (image_codec_stub.cpp); the file is named .tga, so that a file
// without a signature is taken for Targa. PNG files are read as levels
// (readPng) as well, which must agree with the floats.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lumo/image_file.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

// The answer of a failed read: a reason and nothing else.
void checkFailed(const std::string &error, int width, int height, size_t samples) {
  if (error.empty() || width != 0 || height != 0 || samples != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = fuzz_files::writeScratch("image.tga", data, size);
  const LUtils::ImageReadLimits limits;
  LUtils::ImageFileData image;
  std::string error;
  const bool read = LUtils::readImageFile(path, limits, image, error);
  // A PNG file's levels: read where its floats are, and the floats are the
  // levels over their maximum.
  LUtils::PngPixels png;
  std::string pngError;
  const bool levels = LUtils::readPng(path, limits, png, pngError);
  if (!levels) checkFailed(pngError, png.width, png.height, png.samples.size());
  if (LUtils::isPngFile(path) && levels != read) std::abort();
  if (levels) {
    if (png.width != image.width || png.height != image.height || png.samples.size() != image.rgba.size() ||
        (png.maxValue != 255 && png.maxValue != 65535))
      std::abort();
    const float scale = 1.0f / float(png.maxValue);
    for (size_t i = 0; i < png.samples.size(); ++i)
      if (png.samples[i] > png.maxValue || float(png.samples[i]) * scale != image.rgba[i]) std::abort();
  }
  if (!read) {
    checkFailed(error, image.width, image.height, image.rgba.size());
    return 0;
  }
  const int64_t pixels = int64_t(image.width) * image.height;
  if (image.width <= 0 || image.height <= 0 || image.width > limits.maxSide || image.height > limits.maxSide ||
      pixels > limits.maxPixels || image.rgba.size() != size_t(pixels) * 4 || image.floatSamples ||
      image.fileChannels < 1 || image.fileChannels > 4)
    std::abort();
  // Integer samples are levels over their maximum.
  for (float v : image.rgba)
    if (!(v >= 0.0f && v <= 1.0f)) std::abort();
  return 0;
}
