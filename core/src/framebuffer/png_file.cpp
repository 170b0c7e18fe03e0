// libpng writer with the temporary-file-and-rename discipline.
#include "core/src/framebuffer/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace LUtils {

namespace {

// Relies on the caller having checked the sizes, and leaves f open for the caller to flush and
// close.
bool writeStream(FILE *f, int width, int height, int channels, const std::vector<uint8_t> &pixels, std::string &error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    error = "cannot start the PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "cannot start the PNG writer";
    return false;
  }
  // libpng reports errors by jumping back to this point, so it must be set before the writing
  // calls below. Both structures are released here on that path.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "PNG write failed";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = size_t(width) * size_t(channels);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels.data() + stride * size_t(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

bool writePng8(const std::string &path, int width, int height, int channels, const std::vector<uint8_t> &pixels,
               std::string &error) {
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
      pixels.size() < size_t(width) * size_t(height) * size_t(channels)) {
    error = "no image to save";
    return false;
  }
  // The temporary file lies in the target's own folder because rename cannot move a file across
  // file systems.
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the X characters in place, so it needs a writable, terminated array.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot create a temporary file beside the target";
    return false;
  }
  temp = name.data();
  // mkstemp makes the file private; an image is an ordinary document.
  fchmod(fd, 0644);
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    // The stream owns the descriptor only once fdopen succeeds; until then it has to be closed
    // directly, and afterwards fclose does it.
    close(fd);
    unlink(temp.c_str());
    error = "cannot open the temporary file";
    return false;
  }
  bool ok = writeStream(f, width, height, channels, pixels, error);
  // The data is forced to disk before the rename, so that a crash does not leave the target's name
  // on an incomplete file.
  if (fflush(f) != 0 || fsync(fileno(f)) != 0) ok = false;
  // Runs even after an earlier failure, to release the stream, and can itself report a late write
  // error.
  if (fclose(f) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = "cannot replace the target file";
  }
  if (!ok) {
    // Keeps a more exact reason set earlier, such as the one from writeStream.
    if (error.empty()) error = "write failed";
    unlink(temp.c_str());
  }
  return ok;
}

} // namespace LUtils
