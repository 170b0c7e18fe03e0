// readImageFile and readPng: the format told by the file's first bytes, an
// OpenEXR header checked against the limits before any reader allocates for
// it, then the bounded decode: PNG and PIC here, the rest by the codec.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/src/imageio/image_backend.h"
#include "core/src/imageio/pic_file.h"
#include "core/src/imageio/png_file.h"
#include "lumo/image_file.h"
#include "utils/memory/allocation_failure.h"

namespace LUtils {

namespace {

// An OpenEXR header may hold previews and long attribute lists; beyond
// this it is refused rather than searched.
constexpr size_t kMaxExrHeader = size_t(1) << 20;
constexpr int64_t kMaxExrTilePixels = int64_t(1) << 24;
// How far into a JPEG file its frame header is looked for.
constexpr size_t kMaxJpegScan = size_t(1) << 16;

struct Magic {
  const char *format;
  size_t size;
  const char *bytes;
};

// The reader's name for the file, or null.
const char *sniff(const unsigned char *head, size_t n, const std::string &path) {
  static const Magic table[] = {
      {"png", 8, "\x89PNG\r\n\x1a\n"},
      {"jpeg", 3, "\xFF\xD8\xFF"},
      {"openexr", 4, "\x76\x2F\x31\x01"},
      {"tiff", 4, "II*\0"},
      {"tiff", 4, "MM\0*"},
      {"softimage", 4, "\x53\x80\xF6\x34"},
      {"sgi", 2, "\x01\xDA"},
      {"hdr", 2, "#?"},
      {"bmp", 2, "BM"},
  };
  for (const Magic &m : table)
    if (n >= m.size && std::memcmp(head, m.bytes, m.size) == 0) return m.format;
  // Targa files begin with no signature.
  const ImageFormat *byName = imageFormatForPath(path);
  if (byName && std::strcmp(byName->name, "Targa") == 0) return "targa";
  return nullptr;
}

int32_t le32(const unsigned char *p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

uint32_t be32(const unsigned char *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t be16(const unsigned char *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t le16(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The JPEG frame header's size: the marker segments from the start, to the
// first start-of-frame marker within the first bytes.
bool jpegSize(FILE *f, int64_t &w, int64_t &h) {
  std::vector<unsigned char> b(kMaxJpegScan);
  std::rewind(f);
  const size_t n = std::fread(b.data(), 1, b.size(), f);
  for (size_t at = 2; at + 9 <= n;) {
    if (b[at] != 0xFF) return false;
    const unsigned char marker = b[at + 1];
    if (marker == 0xFF) { // fill byte
      ++at;
      continue;
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      h = be16(&b[at + 5]), w = be16(&b[at + 7]);
      return true;
    }
    at += 2 + be16(&b[at + 2]);
  }
  return false;
}

// The size in the header (PNG, BMP, SGI, Targa, JPEG) within the limits,
// before a reader, which may allocate for it as it opens, sees the file.
// Formats whose size lies elsewhere pass; their readers' sizes are checked
// once they are open.
bool checkHeaderSize(FILE *f, const char *format, const unsigned char *head, size_t n, const ImageReadLimits &limits,
                     std::string &error) {
  int64_t w = 0, h = 0;
  if (std::strcmp(format, "jpeg") == 0) {
    if (!withinMemory([&] {
          if (!jpegSize(f, w, h)) w = h = 0;
        }))
      w = h = 0;
  } else if (std::strcmp(format, "png") == 0 && n >= 24) {
    w = be32(head + 16), h = be32(head + 20);
  } else if (std::strcmp(format, "bmp") == 0 && n >= 26) {
    w = le32(head + 18), h = le32(head + 22);
    if (h < 0) h = -h; // rows from the top
  } else if (std::strcmp(format, "sgi") == 0 && n >= 10) {
    w = be16(head + 6), h = be16(head + 8);
  } else if (std::strcmp(format, "targa") == 0 && n >= 16) {
    w = le16(head + 12), h = le16(head + 14);
  } else {
    return true;
  }
  if (w > limits.maxSide || h > limits.maxSide || w * h > limits.maxPixels) {
    error = "the image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
    return false;
  }
  return true;
}

// Each part's data window and tile size within the limits. The header is
// attributes (name, type, 32-bit size, value) ending in an empty name; a
// multi-part file has one such list per part, then one more empty name.
bool checkExrHeader(FILE *f, const ImageReadLimits &limits, std::string &error) {
  std::vector<unsigned char> h(kMaxExrHeader);
  std::rewind(f);
  const size_t n = std::fread(h.data(), 1, h.size(), f);
  if (n < 8) {
    error = "the OpenEXR header is cut short";
    return false;
  }
  const uint32_t flags = uint32_t(le32(&h[4]));
  const bool multipart = flags & 0x1000;
  if (flags & 0x800 && !multipart) { // deep data in a single part
    error = "the OpenEXR file holds deep data";
    return false;
  }
  size_t at = 8;
  int windows = 0;
  auto text = [&](std::string &out) {
    if (at >= n || !std::memchr(&h[at], 0, n - at)) return false;
    out.assign(reinterpret_cast<const char *>(&h[at]));
    at += out.size() + 1;
    return true;
  };
  auto cut = [&] {
    error = n == h.size() ? "the OpenEXR header is too large" : "the OpenEXR header is cut short or damaged";
    return false;
  };
  for (bool partEnded = false;;) {
    std::string name, type;
    if (at >= n || !text(name)) return cut();
    if (name.empty()) {
      if (!multipart || partEnded) break;
      partEnded = true;
      continue;
    }
    partEnded = false;
    if (!text(type) || n - at < 4) return cut();
    const int32_t size = le32(&h[at]);
    at += 4;
    if (size < 0 || size_t(size) > n - at) return cut();
    const unsigned char *v = &h[at];
    if (name == "dataWindow" && type == "box2i" && size == 16) {
      const int64_t w = int64_t(le32(v + 8)) - le32(v) + 1, ht = int64_t(le32(v + 12)) - le32(v + 4) + 1;
      if (w <= 0 || ht <= 0) {
        error = "the OpenEXR data window is empty";
        return false;
      }
      if (w > limits.maxSide || ht > limits.maxSide || w * ht > limits.maxPixels) {
        error = "the image of " + std::to_string(w) + " x " + std::to_string(ht) + " pixels is too large";
        return false;
      }
      ++windows;
    } else if (name == "tiles" && type == "tiledesc" && size == 9) {
      const int64_t tw = uint32_t(le32(v)), th = uint32_t(le32(v + 4));
      if (tw <= 0 || th <= 0 || tw * th > kMaxExrTilePixels) {
        error = "the OpenEXR file's tiles are too large";
        return false;
      }
    }
    at += size_t(size);
  }
  if (windows == 0) {
    error = "the OpenEXR header has no data window";
    return false;
  }
  return true;
}

// The PIC file mapped rather than read into memory.
bool readPic(FILE *f, const ImageReadLimits &limits, ImageFileData &out, std::string &error) {
  struct stat st;
  if (::fstat(fileno(f), &st) != 0 || st.st_size <= 0) {
    error = "cannot read the file";
    return false;
  }
  const size_t size = size_t(st.st_size);
  void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(f), 0);
  if (map == MAP_FAILED) {
    error = std::string("cannot map the file: ") + std::strerror(errno);
    return false;
  }
  std::string why;
  bool ok = false;
  if (!withinMemory([&] { ok = decodePic(static_cast<const unsigned char *>(map), size, limits, out, error); }, &why)) {
    out = ImageFileData();
    error = why + " for the image";
  }
  ::munmap(map, size);
  return ok;
}

// The file open, its format told and the sizes in its header checked: the
// reader's name of the format, or null with the reason (f is then closed).
const char *openImage(const std::string &path, const ImageReadLimits &limits, FILE *&f, std::string &error) {
  f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::string("cannot open the file: ") + std::strerror(errno);
    return nullptr;
  }
  unsigned char head[32] = {0};
  const size_t n = std::fread(head, 1, sizeof head, f);
  const char *format = sniff(head, n, path);
  bool ok = format != nullptr;
  if (!ok) error = "not an image of a known format";
  if (ok) ok = checkHeaderSize(f, format, head, n, limits, error);
  std::string why;
  if (ok && std::strcmp(format, "openexr") == 0 &&
      !withinMemory([&] { ok = checkExrHeader(f, limits, error); }, &why)) {
    ok = false;
    error = why;
  }
  if (ok) return format;
  std::fclose(f);
  f = nullptr;
  return nullptr;
}

} // namespace

bool readImageFile(const std::string &path, const ImageReadLimits &limits, ImageFileData &out, std::string &error) {
  out = ImageFileData();
  FILE *f = nullptr;
  const char *format = openImage(path, limits, f, error);
  if (!format) return false;
  const bool pic = std::strcmp(format, "softimage") == 0, png = std::strcmp(format, "png") == 0;
  if (pic || png) {
    const bool ok = pic ? readPic(f, limits, out, error) : decodePng(f, limits, out, error);
    std::fclose(f);
    return ok;
  }
  std::fclose(f);
  ImageCodec *codec = imageCodec(error);
  if (!codec) return false;
  return codec->decode(DecodeRequest{path.c_str(), format, limits}, out, error);
}

bool isPngFile(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[8];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  const char *format = sniff(head, n, "");
  return format && std::strcmp(format, "png") == 0;
}

bool readPng(const std::string &path, const ImageReadLimits &limits, PngPixels &out, std::string &error) {
  out = PngPixels();
  FILE *f = nullptr;
  const char *format = openImage(path, limits, f, error);
  if (!format) return false;
  const bool png = std::strcmp(format, "png") == 0;
  const bool ok = png && decodePng(f, limits, out, error);
  if (!png) error = "not a PNG file";
  std::fclose(f);
  return ok;
}

} // namespace LUtils
