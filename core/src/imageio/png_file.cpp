// PNG over libpng. libpng reports errors by a long jump back into the
// function that set it up, so those functions keep no automatic objects
// with destructors and write only into the records their callers hold.
#include "core/src/imageio/png_file.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "utils/memory/allocation_failure.h"
#include "utils/memory/reader_limits.h"

namespace LUtils {

namespace {

// libpng's longest message with the chunk name before it, and ours.
constexpr size_t kMessageSize = 256;

struct PngCall {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[kMessageSize] = {0};
};

void onError(png_structp png, png_const_charp text) {
  auto *call = static_cast<PngCall *>(png_get_error_ptr(png));
  std::snprintf(call->message, sizeof call->message, "%s", text && *text ? text : "unknown reason");
  png_longjmp(png, 1);
}

// ---- Writing

// The writer's warnings are of nothing the file lacks.
void onWriteWarning(png_structp, png_const_charp) {}

struct WriteCall : PngCall {
  std::vector<unsigned char> *bytes = nullptr;
};

void onWrite(png_structp png, png_bytep data, size_t size) {
  auto *call = static_cast<WriteCall *>(png_get_io_ptr(png));
  bool stored = true;
  try {
    call->bytes->insert(call->bytes->end(), data, data + size);
  } catch (...) {
    stored = false;
  }
  // Outside the handler: the jump must not leave an exception half caught.
  if (!stored) png_error(png, "not enough memory to encode the image");
}

void onFlush(png_structp) {}

bool encodeRows(WriteCall &call, int width, int height, int channels, bool sixteenBits, const void *samples) {
  if (setjmp(png_jmpbuf(call.png))) return false;
  png_set_write_fn(call.png, &call, onWrite, onFlush);
  const int colour = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(call.png, call.info, png_uint_32(width), png_uint_32(height), sixteenBits ? 16 : 8, colour,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // zlib's default strategy at level 6, libpng's adaptive row filters: the
  // files this system has always written, byte for byte.
  png_set_compression_level(call.png, 6);
  png_set_compression_strategy(call.png, Z_DEFAULT_STRATEGY);
  // The image's origin, as those files carry it.
  png_set_oFFs(call.png, call.info, 0, 0, PNG_OFFSET_PIXEL);
  png_write_info(call.png, call.info);
  // 16-bit samples come in the machine's order; the file's is big-endian.
  if (sixteenBits) png_set_swap(call.png);
  const size_t rowBytes = size_t(width) * size_t(channels) * (sixteenBits ? 2 : 1);
  const auto *rows = static_cast<const unsigned char *>(samples);
  for (int y = 0; y < height; ++y) png_write_row(call.png, rows + size_t(y) * rowBytes);
  png_write_end(call.png, nullptr);
  return true;
}

// ---- Reading

struct ReadCall : PngCall {
  FILE *file = nullptr;
  // Set once the image data is being read: a failure then is of the data.
  bool inData = false;
  // The message is this reader's own, not libpng's.
  bool refused = false;
  // The first chunk libpng skipped for its size, with only a warning: a
  // failure of the read after it is told as the memory it asked for.
  char refusedChunk[kMessageSize] = {0};
  // What was decoded: the size, the channels made, 8 or 16 bits.
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  bool sixteen = false;
  // One decoded row, full width.
  std::vector<uint8_t> row;
  // Of an interlaced image, each pass's rows as decoded: a pass's memory is
  // taken when its data begins.
  std::vector<uint8_t> passes[7];
};

// libpng's words for a chunk larger than the reader's limits.
bool isChunkLimit(const char *text) {
  return text && (std::strstr(text, "memory") || std::strstr(text, "too large") || std::strstr(text, "exceeds"));
}

// Other warnings are of what libpng reads past (an ancillary chunk's CRC,
// data after the image's end): the image is whole, and nothing is said.
void onReadWarning(png_structp png, png_const_charp text) {
  auto *call = static_cast<ReadCall *>(png_get_error_ptr(png));
  if (isChunkLimit(text) && !call->refusedChunk[0])
    std::snprintf(call->refusedChunk, sizeof call->refusedChunk, "%s", text);
}

void onRead(png_structp png, png_bytep data, size_t size) {
  auto *call = static_cast<ReadCall *>(png_get_io_ptr(png));
  if (std::fread(data, 1, size, call->file) == size) return;
  const char *why = std::ferror(call->file) ? "Read error" : "Read error: hit end of file";
  // Where the file ends: in a chunk, or after one, before the next's header.
  const png_uint_32 chunk = png_get_io_chunk_type(png);
  if (chunk != 0 && (png_get_io_state(png) & PNG_IO_MASK_LOC) != PNG_IO_CHUNK_HDR) png_chunk_error(png, why);
  char where[kMessageSize];
  if (chunk == 0) std::snprintf(where, sizeof where, "%s", why);
  else
    std::snprintf(where, sizeof where, "%s after the %c%c%c%c chunk", why, char(chunk >> 24), char(chunk >> 16),
                  char(chunk >> 8), char(chunk));
  png_error(png, where);
}

// The file's limits on libpng: the image's sides, each chunk's memory, how
// many ancillary chunks are kept; the chunks of a length the file chooses,
// which no value read here depends on, are skipped as they are read.
void setReadLimits(png_structp png, const ImageReadLimits &limits) {
  const png_uint_32 side = limits.maxSide > 0 ? png_uint_32(limits.maxSide) : 1u;
  png_set_user_limits(png, side, side);
  png_set_chunk_malloc_max(png, kMaxImageChunkBytes);
  png_set_chunk_cache_max(png, kMaxImageChunks);
  static const png_byte skipped[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, int(sizeof skipped / 5));
}

// A decoded pixel of `channels` samples as RGBA levels: grey to its three
// components, the largest level as alpha where the file has none.
template <bool Sixteen> void toLevels(const uint8_t *p, int channels, uint16_t rgba[4]) {
  uint16_t v[4] = {0, 0, 0, Sixteen ? 65535 : 255};
  for (int c = 0; c < channels; ++c) v[c] = Sixteen ? uint16_t(p[2 * c] << 8 | p[2 * c + 1]) : p[c];
  const bool grey = channels < 3;
  rgba[0] = v[0];
  rgba[1] = grey ? v[0] : v[1];
  rgba[2] = grey ? v[0] : v[2];
  rgba[3] = channels == 2 ? v[1] : v[3];
}

// The levels stored as they are, or as floats: scaled by the reciprocal of
// their maximum, in float, as OpenImageIO's readers do.
inline void store(const uint16_t levels[4], bool, uint16_t *out) { std::memcpy(out, levels, 4 * sizeof *out); }
inline void store(const uint16_t levels[4], bool sixteen, float *out) {
  const float scale = sixteen ? 1.0f / 65535.0f : 1.0f / 255.0f;
  for (int c = 0; c < 4; ++c) out[c] = float(levels[c]) * scale;
}

template <class T> void toRgba(const uint8_t *p, int channels, bool sixteenBits, T *rgba) {
  uint16_t levels[4];
  if (sixteenBits) toLevels<true>(p, channels, levels);
  else toLevels<false>(p, channels, levels);
  store(levels, sixteenBits, rgba);
}

// The image into `samples`, four a pixel (a float or a level each), and
// its shape into call.
template <class T> bool decodeRows(ReadCall &call, const ImageReadLimits &limits, std::vector<T> &samples) {
  if (setjmp(png_jmpbuf(call.png))) return false;
  png_set_read_fn(call.png, &call, onRead);
  setReadLimits(call.png, limits);
  png_read_info(call.png, call.info);
  const png_uint_32 w = png_get_image_width(call.png, call.info), h = png_get_image_height(call.png, call.info);
  if (int64_t(w) * int64_t(h) > limits.maxPixels) {
    std::snprintf(call.message, sizeof call.message, "the image of %u x %u pixels is too large", unsigned(w),
                  unsigned(h));
    call.refused = true;
    return false;
  }
  const bool interlaced = png_get_interlace_type(call.png, call.info) != PNG_INTERLACE_NONE;
  // Palettes to RGB, grey below 8 bits to 8, a tRNS chunk to alpha.
  png_set_expand(call.png);
  png_read_update_info(call.png, call.info);
  const int channels = png_get_channels(call.png, call.info);
  const bool sixteen = png_get_bit_depth(call.png, call.info) == 16;
  const size_t pixelBytes = size_t(channels) * (sixteen ? 2 : 1);
  call.row.resize(size_t(png_get_rowbytes(call.png, call.info)));
  call.inData = true;
  if (!interlaced) {
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(call.png, call.row.data(), nullptr);
      const size_t at = samples.size();
      samples.resize(at + size_t(w) * 4);
      for (png_uint_32 x = 0; x < w; ++x) toRgba(&call.row[x * pixelBytes], channels, sixteen, &samples[at + 4 * x]);
    }
  } else {
    // Without libpng's interlace handling each pass comes as an image of its
    // own; libpng skips the passes a small image has no pixels in.
    for (int pass = 0; pass < 7; ++pass) {
      const size_t cols = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
      if (cols == 0 || rows == 0) continue;
      std::vector<uint8_t> &sub = call.passes[pass];
      for (size_t y = 0; y < rows; ++y) {
        png_read_row(call.png, call.row.data(), nullptr);
        sub.insert(sub.end(), call.row.begin(), call.row.begin() + std::ptrdiff_t(cols * pixelBytes));
      }
    }
    samples.resize(size_t(w) * h * 4);
    for (int pass = 0; pass < 7; ++pass) {
      const size_t cols = PNG_PASS_COLS(w, pass);
      const uint8_t *p = call.passes[pass].data();
      for (size_t y = PNG_PASS_START_ROW(pass); y < h; y += PNG_PASS_ROW_OFFSET(pass))
        for (size_t i = 0, x = PNG_PASS_START_COL(pass); i < cols; ++i, x += PNG_PASS_COL_OFFSET(pass), p += pixelBytes)
          toRgba(p, channels, sixteen, &samples[(y * w + x) * 4]);
    }
  }
  // A non-interlaced image ends with its data: what follows (the end chunk,
  // or a cut where it should be) is not read. An interlaced one is read to
  // its end chunk, which must be whole: so the files read here always have.
  if (interlaced) png_read_end(call.png, nullptr);
  call.width = w;
  call.height = h;
  call.channels = channels;
  call.sixteen = sixteen;
  return true;
}

// How the read failed.
enum class Failure { none, refused, memory, libpng };

// The decode of f from its start into samples, under libpng's limits and
// within memory; on a failure call.message holds the reason (the memory
// one: what failed) and samples is empty.
template <class T> Failure decodeFile(FILE *f, const ImageReadLimits &limits, ReadCall &call, std::vector<T> &samples) {
  call.file = f;
  call.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &call, onError, onReadWarning);
  call.info = call.png ? png_create_info_struct(call.png) : nullptr;
  Failure failure = Failure::none;
  std::string why;
  if (!call.png || !call.info) {
    std::snprintf(call.message, sizeof call.message, "cannot start the PNG reader");
    failure = Failure::refused;
  } else if (std::fseek(f, 0, SEEK_SET) != 0) {
    std::snprintf(call.message, sizeof call.message, "cannot read the file");
    failure = Failure::refused;
  } else {
    bool ok = false;
    if (!withinMemory([&] { ok = decodeRows(call, limits, samples); }, &why)) {
      std::snprintf(call.message, sizeof call.message, "%s", why.c_str());
      failure = Failure::memory;
    } else if (!ok) {
      failure = call.refused ? Failure::refused : Failure::libpng;
    }
  }
  if (call.png) png_destroy_read_struct(&call.png, call.info ? &call.info : nullptr, nullptr);
  if (failure != Failure::none) std::vector<T>().swap(samples);
  return failure;
}

} // namespace

bool encodePng(int width, int height, int channels, bool sixteenBits, const void *samples,
               std::vector<unsigned char> &bytes, std::string &error) {
  bytes.clear();
  WriteCall call;
  call.bytes = &bytes;
  call.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &call, onError, onWriteWarning);
  call.info = call.png ? png_create_info_struct(call.png) : nullptr;
  bool ok = call.png && call.info;
  if (!ok) std::snprintf(call.message, sizeof call.message, "cannot start the PNG writer");
  else ok = encodeRows(call, width, height, channels, sixteenBits, samples);
  if (call.png) png_destroy_write_struct(&call.png, call.info ? &call.info : nullptr);
  if (!ok) {
    bytes.clear();
    error = std::string("PNG write error: ") + call.message;
  }
  return ok;
}

bool decodePng(FILE *f, const ImageReadLimits &limits, ImageFileData &out, std::string &error) {
  out = ImageFileData();
  ReadCall call;
  switch (decodeFile(f, limits, call, out.rgba)) {
  case Failure::none:
    out.width = int(call.width);
    out.height = int(call.height);
    out.fileChannels = call.channels;
    out.floatSamples = false;
    return true;
  case Failure::refused: error = call.message; break;
  case Failure::memory: error = std::string(call.message) + " for the image"; break;
  case Failure::libpng:
    error = std::string(call.inData ? "damaged or truncated image data: " : "") + "PNG read error: " + call.message;
    break;
  }
  out = ImageFileData();
  return false;
}

bool decodePng(FILE *f, const ImageReadLimits &limits, PngPixels &out, std::string &error) {
  out = PngPixels();
  ReadCall call;
  const Failure failure = decodeFile(f, limits, call, out.samples);
  if (failure == Failure::none) {
    out.width = int(call.width);
    out.height = int(call.height);
    out.maxValue = call.sixteen ? 65535 : 255;
    return true;
  }
  if (failure == Failure::memory) error = std::string("not enough memory for the image: ") + call.message;
  else if (call.refusedChunk[0])
    error = "not enough memory for the image: a chunk asks for more than " + std::to_string(kMaxImageChunkBytes >> 20) +
            " MB (" + call.refusedChunk + ")";
  else error = call.message[0] ? call.message : "damaged PNG data";
  out = PngPixels();
  return false;
}

} // namespace LUtils
