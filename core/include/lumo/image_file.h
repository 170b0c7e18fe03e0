// Image files: a float buffer written to any format the frame buffer saves,
// chosen by the file name's extension, and an image file read back as
// floats. The frame buffer, the render channels and the texture reader use
// these; any thread may call them, several at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utils/memory/reader_limits.h"

namespace LUtils {

// How a file stores its samples. formatDefault is the format's first entry
// in imageFormats(): 8 bits for the integer formats, 32-bit float for
// OpenEXR, Radiance's shared exponent for HDR.
enum class ImageSampleType { formatDefault, uint8, uint16, half, float32, rgbe };

struct ImageWriteOptions {
  ImageSampleType sampleType = ImageSampleType::formatDefault;
  // Tiles of kImageTileSize pixels square (OpenEXR and TIFF).
  bool tiled = false;
  // The channels' names in formats that name them (OpenEXR, TIFF); empty:
  // R, G, B, A, or Y for one channel.
  std::vector<std::string> channelNames;
};

constexpr int kImageTileSize = 64;

// width x height pixels of `channels` floats each (1 grey, 3 RGB, 4 RGBA),
// rows from the top, with no gaps. The caller keeps the pixels.
struct ImageBufferView {
  const float *pixels = nullptr;
  int width = 0, height = 0, channels = 0;
};

// One file format: its name in messages, its extensions (lower case, the
// first one the usual), the sample types it stores (the first its default),
// whether it keeps an alpha channel, a single grey channel, and tiles.
struct ImageFormat {
  const char *name;
  std::vector<const char *> extensions;
  std::vector<ImageSampleType> sampleTypes;
  bool alpha;
  bool grey;
  bool tiles;
};

// The formats this system writes and reads, in the frame buffer's Save
// dialog order.
const std::vector<ImageFormat> &imageFormats();
// The format of path's extension (letter case ignored), or null.
const ImageFormat *imageFormatForPath(const std::string &path);
// The sample type a write with these options stores: the default resolved.
ImageSampleType resolvedSampleType(const ImageFormat &format, ImageSampleType asked);
inline bool isFloatSampleType(ImageSampleType t) {
  return t == ImageSampleType::half || t == ImageSampleType::float32 || t == ImageSampleType::rgbe;
}
const char *sampleTypeName(ImageSampleType t);

// Whether writeImageFile could write there with these options: a known
// extension, a sample type and tiling the format has, and an existing
// folder this process may write in. False with the reason in error (a
// sentence part such as "no such folder \"out\"").
bool canWriteImageFile(const std::string &path, const ImageWriteOptions &options, std::string &error);

// Writes the image to path in the format of its extension. Integer samples
// are floor(clamp(v, 0, 1) * 2^bits), at most 2^bits - 1 (so 0.5 is 128 in
// 8 bits); float samples keep the values as given, unclamped (half rounds to
// the nearest; Radiance's shared exponent keeps 8 bits of each component's
// mantissa and no negatives, which become 0). A buffer with alpha written to a format without it loses
// the alpha; a grey buffer goes to an RGB-only format as equal components.
// The file is encoded whole, then replaces path in one step: on any failure
// path is as it was, no part of the image is left, and error holds the
// reason.
bool writeImageFile(const std::string &path, const ImageBufferView &image, const ImageWriteOptions &options,
                    std::string &error);

// What readImageFile may allocate for one image (by default the limits of
// every reader of outside image bytes, utils/memory/reader_limits.h).
struct ImageReadLimits {
  int64_t maxPixels = kMaxImagePixels;
  int maxSide = int(kMaxImageSide);
};

// An image as read: width x height pixels of red, green, blue and alpha,
// rows from the top. Integer samples are value / (2^bits - 1); grey becomes
// equal components; a file without alpha reads alpha 1.
struct ImageFileData {
  int width = 0, height = 0;
  // The file's own channel count and whether it stores floats.
  int fileChannels = 0;
  bool floatSamples = false;
  std::vector<float> rgba;
};

// Reads an image of any of imageFormats(), recognised by its first bytes
// (Targa, which has none, by its extension). Memory grows with the pixel
// data the file holds, never past the limits: a file whose header asks for
// more, that is truncated or damaged, fails with the reason; out is then
// empty.
bool readImageFile(const std::string &path, const ImageReadLimits &limits, ImageFileData &out, std::string &error);

// A PNG file's levels as stored, for readers that keep integer samples:
// width x height pixels of red, green, blue and alpha, rows from the top,
// each level in 0 to maxValue. The file's colours are widened as for
// readImageFile (palettes, grey below 8 bits, a transparent colour); grey
// becomes equal components, and a file without alpha reads maxValue.
// readImageFile's floats of the same file are these levels times
// 1 / maxValue.
struct PngPixels {
  int width = 0, height = 0;
  // The largest level: 255 for files of up to 8 bits, 65535 for 16.
  int maxValue = 255;
  std::vector<uint16_t> samples;
};

// True for a file that starts with the PNG signature.
bool isPngFile(const std::string &path);

// Reads a PNG file's levels under the same limits and with the same memory
// as readImageFile. A failure's reason is the reader's own words alone
// ("Not enough image data", "IDAT: CRC error", "the image of 60000 x 60000
// pixels is too large"), without readImageFile's "PNG read error: "; out is
// then empty.
bool readPng(const std::string &path, const ImageReadLimits &limits, PngPixels &out, std::string &error);

} // namespace LUtils
