// Fuzz harness: PNG files through the bitmap plug-in's reader (the core's,
// for the levels as stored), and the images it reads through the three
// filters and their lookups.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lumo/image_file.h"
#include "plugins/textures/BitmapBuffer/bitmap_image.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = fuzz_files::writeScratch("image.png", data, size);
  LUtils::PngPixels png;
  std::string error;
  if (!LUtils::readPng(path, LUtils::ImageReadLimits(), png, error)) {
    if (error.empty() || !png.samples.empty()) std::abort();
    return 0;
  }
  if (png.samples.size() != size_t(png.width) * size_t(png.height) * 4) std::abort();
  // The tables of a large image cost time, not coverage.
  if (int64_t(png.width) * png.height > (int64_t(1) << 20)) return 0;
  for (int filter = 0; filter < 3; ++filter) {
    const LUtils::BitmapImage image(png, filter == 1 ? 2.2f : 1.0f, filter);
    image.pixel(0, 0);
    image.lookup(0.3f, 0.7f, true);
    image.filtered(0.5f, 0.5f, 0.4f, 0.1f, 1.0f, true);
    image.filtered(-3.5f, 9.25f, 2.0f, 3.0f, 1.0f, false);
  }
  return 0;
}
