// The image codec module (liblumo_imageio.so, over OpenImageIO) as the core
// sees it. OpenImageIO and the libraries it needs take a third of a second
// to load and relocate, so the core loads the module only when an image of
// a format it does not code itself (it codes PNG and SoftImage PIC) is first
// written or read; a program that never does so never pays for it. The
// module still codes PNG, for the tests that hold the core's PNG to it.
#pragma once

#include <string>
#include <vector>

#include "lumo/image_file.h"

namespace LUtils {

// An image to encode. uint8 and uint16 samples are already quantised;
// half, float32 and rgbe take floats. Channels 1, 3 or 4, interleaved.
struct EncodeRequest {
  const char *extension; // names the format: "png", "exr", ...
  int width, height, channels;
  ImageSampleType type;
  const void *samples;
  bool tiled;
  std::vector<std::string> channelNames; // one per channel
};

// What a decode may allocate, and where the file is.
struct DecodeRequest {
  const char *path;
  const char *format; // the reader's name: "png", "openexr", "targa", ...
  ImageReadLimits limits;
};

// Both calls may run on several threads at once; they throw nothing.
class ImageCodec {
public:
  // The encoded file in bytes; false with the codec's reason.
  virtual bool encode(const EncodeRequest &request, std::vector<unsigned char> &bytes, std::string &error) = 0;
  // The file as ImageFileData; false with the reason, out then empty.
  virtual bool decode(const DecodeRequest &request, ImageFileData &out, std::string &error) = 0;

protected:
  ~ImageCodec() = default;
};

// The module's one export.
extern "C" ImageCodec *lumoImageCodec();
constexpr const char *kImageCodecEntry = "lumoImageCodec";
constexpr const char *kImageCodecLibrary = "liblumo_imageio.so";

// The codec, loaded on the first call from the folder of liblumo; null with
// the reason when the module or the libraries it needs cannot be loaded.
ImageCodec *imageCodec(std::string &error);

} // namespace LUtils
