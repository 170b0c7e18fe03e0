// The PNG reader over libpng. libpng reports errors by longjmp, so the
// decoding function keeps no automatic objects with destructors and writes
// only into the caller's records.
#include "plugins/textures/BitmapBuffer/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "utils/memory/allocation_failure.h"

namespace LUtils {

namespace {

struct DecodeState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // One row for images read row by row; the whole image for interlaced
  // ones, whose every pass touches all rows.
  std::vector<uint8_t> bytes;
  std::vector<png_bytep> rows;
  char message[256] = {0};
  // A chunk refused for its size (libpng warns and skips it): a failure of
  // the read after it is told as the memory it asked for.
  char refusedChunk[160] = {0};
};

void onError(png_structp png, png_const_charp text) {
  auto *s = static_cast<DecodeState *>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", text ? text : "damaged PNG data");
  png_longjmp(png, 1);
}

// libpng's words for a chunk larger than the reader's limits.
bool isChunkLimit(const char *text) {
  return text && (std::strstr(text, "memory") || std::strstr(text, "too large") || std::strstr(text, "exceeds"));
}

void onWarning(png_structp png, png_const_charp text) {
  auto *s = static_cast<DecodeState *>(png_get_error_ptr(png));
  if (isChunkLimit(text) && !s->refusedChunk[0]) std::snprintf(s->refusedChunk, sizeof s->refusedChunk, "%s", text);
}

// The ancillary chunks of a length the file chooses, which libpng reads
// whole into memory (after only a warning when the length passes its chunk
// limit). The reader uses none of them: they are skipped as they are read.
const png_byte kSkippedChunks[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf\0pCAL\0sCAL\0";

// The limits of bytes from outside (utils/memory/reader_limits.h) on a
// reader: the image's size, every chunk's, and how many chunks are kept.
void setReaderLimits(png_structp png) {
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxImageChunkBytes);
  png_set_chunk_cache_max(png, kMaxImageChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, int(sizeof kSkippedChunks / 5));
}

// The samples of `count` decoded pixels appended to out.
void appendSamples(const uint8_t *bytes, size_t count, size_t sampleBytes, PngPixels &out) {
  const size_t at = out.samples.size();
  out.samples.resize(at + count * 4);
  uint16_t *dst = out.samples.data() + at;
  for (size_t i = 0; i < count * 4; ++i)
    dst[i] = sampleBytes == 2 ? uint16_t((bytes[2 * i] << 8) | bytes[2 * i + 1]) : bytes[i];
}

// 1 decoded, 0 failed (message in state), 2 an interlaced image whose data
// is whole: decode again with wholeImage. out's size fields are written
// last. Memory follows the data that has arrived: rows are kept as they
// decode, and an interlaced image, whose every pass touches all rows, is
// first decoded through a single row, so that its image is allocated only
// once its data turned out to be there.
int decode(FILE *f, DecodeState &s, PngPixels &out, bool wholeImage) {
  if (setjmp(png_jmpbuf(s.png))) return 0;
  png_init_io(s.png, f);
  setReaderLimits(s.png);
  png_read_info(s.png, s.info);
  const png_uint_32 w = png_get_image_width(s.png, s.info), h = png_get_image_height(s.png, s.info);
  const int depth = png_get_bit_depth(s.png, s.info);
  const int type = png_get_color_type(s.png, s.info);
  if (int64_t(w) * int64_t(h) > kMaxPngPixels) {
    std::snprintf(s.message, sizeof s.message, "the image of %u x %u pixels is too large", unsigned(w), unsigned(h));
    return 0;
  }
  png_set_expand(s.png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(s.png, s.info, PNG_INFO_tRNS))
    png_set_add_alpha(s.png, 0xFFFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  const size_t rowBytes = png_get_rowbytes(s.png, s.info);
  const size_t sampleBytes = png_get_bit_depth(s.png, s.info) == 16 ? 2 : 1;
  if (png_get_channels(s.png, s.info) != 4 || rowBytes != size_t(w) * 4 * sampleBytes) {
    std::snprintf(s.message, sizeof s.message, "unexpected PNG layout");
    return 0;
  }
  if (passes > 1 && wholeImage) {
    s.bytes.resize(rowBytes * h);
    s.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) s.rows[y] = s.bytes.data() + rowBytes * y;
    png_read_image(s.png, s.rows.data());
    png_read_end(s.png, nullptr);
    appendSamples(s.bytes.data(), size_t(w) * h, sampleBytes, out);
  } else {
    s.bytes.resize(rowBytes);
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(s.png, s.bytes.data(), nullptr);
        if (passes == 1) appendSamples(s.bytes.data(), w, sampleBytes, out);
      }
    png_read_end(s.png, nullptr);
    if (passes > 1) return 2;
  }
  out.maxValue = depth == 16 ? 65535 : 255;
  out.width = int(w);
  out.height = int(h);
  return 1;
}

// decode of the open file from its start, with the reason of a failure in
// error.
int decodeFile(FILE *f, PngPixels &out, bool wholeImage, std::string &error) {
  DecodeState s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, onError, onWarning);
  s.info = s.png ? png_create_info_struct(s.png) : nullptr;
  int result = 0;
  std::string why;
  if (!s.png || !s.info) {
    std::snprintf(s.message, sizeof s.message, "cannot start the PNG reader");
  } else if (std::fseek(f, 0, SEEK_SET) != 0) {
    std::snprintf(s.message, sizeof s.message, "cannot read the file");
  } else if (!withinMemory([&] { result = decode(f, s, out, wholeImage); }, &why)) {
    std::snprintf(s.message, sizeof s.message, "not enough memory for the image: %s", why.c_str());
    result = 0;
  }
  if (s.png) png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
  if (!result && s.refusedChunk[0] && std::strncmp(s.message, "not enough memory", 17) != 0)
    std::snprintf(s.message, sizeof s.message,
                  "not enough memory for the image: a chunk asks for more than %zu MB (%s)", kMaxImageChunkBytes >> 20,
                  s.refusedChunk);
  if (!result) error = s.message[0] ? s.message : "damaged PNG data";
  return result;
}

} // namespace

bool isPngFile(const char *path) {
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  unsigned char sig[8];
  const bool ok = std::fread(sig, 1, 8, f) == 8 && png_sig_cmp(sig, 0, 8) == 0;
  std::fclose(f);
  return ok;
}

bool readPng(const char *path, PngPixels &out, std::string &error) {
  out = PngPixels();
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    error = "cannot open the file";
    return false;
  }
  int result = decodeFile(f, out, false, error);
  if (result == 2) {
    out = PngPixels();
    result = decodeFile(f, out, true, error);
  }
  std::fclose(f);
  if (result != 1) {
    out = PngPixels();
    return false;
  }
  return true;
}

} // namespace LUtils
