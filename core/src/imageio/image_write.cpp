// writeImageFile: the buffer checked and fitted to the format's channels,
// quantised for integer formats, encoded whole in memory, then put in place
// of the target in one step.
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/src/imageio/image_backend.h"
#include "core/src/imageio/pic_file.h"
#include "core/src/imageio/png_file.h"
#include "core/src/imageio/sample_quantize.h"
#include "lumo/image_file.h"
#include "utils/memory/allocation_failure.h"
#include "utils/memory/memory_ceiling.h"
#include "utils/streams/file_replace.h"

namespace LUtils {

namespace {

// The channels the file gets: alpha dropped where the format has none, grey
// made RGB where the format has no grey.
int fileChannels(const ImageFormat &format, int channels) {
  // A 4-channel buffer bound for a format without alpha becomes 3 channels: the colour samples are
  // kept as they are, not multiplied by the alpha.
  if (channels == 4 && !format.alpha) return 3;
  if (channels == 1 && !format.grey) return 3;
  return channels;
}

std::vector<std::string> channelNames(const ImageWriteOptions &options, int channels) {
  // Names the caller gives are passed on unadjusted, even when fileChannels changed the count;
  // encode checks the two against each other.
  if (!options.channelNames.empty()) return options.channelNames;
  if (channels == 1) return {"Y"};
  std::vector<std::string> names = {"R", "G", "B", "A"};
  // Cuts the list to the channel count, so 3 channels keep R, G and B.
  names.resize(size_t(channels));
  return names;
}

// The buffer's samples in the file's channels, each through `convert`.
template <class S, class F> std::vector<S> fitted(const ImageBufferView &image, int channels, F convert) {
  // Widened before multiplying: 50000 x 50000 is 2,500,000,000 pixels, more than a 32-bit int
  // holds.
  const size_t pixels = size_t(image.width) * size_t(image.height), from = size_t(image.channels);
  std::vector<S> out(pixels * size_t(channels));
  for (size_t i = 0; i < pixels; ++i) {
    const float *p = image.pixels + i * from;
    S *q = &out[i * size_t(channels)];
    // A grey source repeats its one sample in each output channel. Otherwise channel c is read
    // straight across, so going from 4 channels to 3 leaves the alpha unread.
    for (int c = 0; c < channels; ++c) q[c] = convert(p[from == 1 ? 0 : size_t(c)]);
  }
  return out;
}

bool encode(const ImageFormat &format, const ImageBufferView &image, const ImageWriteOptions &options,
            ImageSampleType type, std::vector<unsigned char> &bytes, std::string &error) {
  const int channels = fileChannels(format, image.channels);
  // Declared outside the branches because `samples` points into whichever one is filled, and must
  // stay valid until the encoder returns.
  std::vector<uint8_t> bytes8;
  std::vector<uint16_t> bytes16;
  std::vector<float> floats;
  const void *samples = nullptr;
  if (type == ImageSampleType::uint8) {
    bytes8 = fitted<uint8_t>(image, channels, quantize8);
    samples = bytes8.data();
  } else if (type == ImageSampleType::uint16) {
    bytes16 = fitted<uint16_t>(image, channels, quantize16);
    samples = bytes16.data();
  } else if (type == ImageSampleType::rgbe) {
    // A shared exponent holds no negative, infinite or NaN component.
    floats = fitted<float>(image, channels, [](float v) { return v > 0.0f ? (v < 1e38f ? v : 1e38f) : 0.0f; });
    samples = floats.data();
  } else if (channels == image.channels) {
    // With no conversion or channel change needed, the encoder reads the caller's buffer directly
    // and no copy is made.
    samples = image.pixels;
  } else {
    floats = fitted<float>(image, channels, [](float v) { return v; });
    samples = floats.data();
  }
  // The format's first extension, not the one in the path, selects the encoder.
  const std::string first = format.extensions.front();
  if (first == "pic") return encodePic(image.width, image.height, channels, bytes8.data(), bytes, error);
  std::vector<std::string> names = channelNames(options, channels);
  // Four names given for an RGBA image fail here if the format has no alpha, since only 3 channels
  // are left. PIC has returned by now and skips this check.
  if (names.size() != size_t(channels)) {
    error = "the image has " + std::to_string(channels) + " channels but " + std::to_string(names.size()) +
            " channel names";
    return false;
  }
  if (first == "png")
    return encodePng(image.width, image.height, channels, type == ImageSampleType::uint16, samples, bytes, error);
  ImageCodec *codec = imageCodec(error);
  if (!codec) return false;
  const EncodeRequest request{first.c_str(), image.width, image.height,  channels,
                              type,          samples,     options.tiled, std::move(names)};
  return codec->encode(request, bytes, error);
}

} // namespace

bool writeImageFile(const std::string &path, const ImageBufferView &image, const ImageWriteOptions &options,
                    std::string &error) {
  error.clear();
  // Two-channel buffers are refused here, so the helpers above only meet 1, 3 or 4 channels.
  if (!image.pixels || image.width <= 0 || image.height <= 0 ||
      (image.channels != 1 && image.channels != 3 && image.channels != 4)) {
    error = "no image to save";
    return false;
  }
  if (!canWriteImageFile(path, options, error)) return false;
  // Dereferenced without a test, so this must stay after canWriteImageFile has accepted the path.
  const ImageFormat &format = *imageFormatForPath(path);
  const ImageSampleType type = resolvedSampleType(format, options.sampleType);
  // The encoded file and the converted samples live beside the buffer.
  const uint64_t ceiling = memoryCeiling();
  // Estimates 32 bytes a pixel: 8192 x 8192 needs 2 GiB. Doubles keep the product from
  // overflowing, and a ceiling of 0 skips the check.
  if (ceiling && double(image.width) * double(image.height) * 4.0 * 8.0 > double(ceiling)) {
    error = "not enough memory to encode the image";
    return false;
  }
  std::vector<unsigned char> bytes;
  bool encoded = false;
  std::string why;
  // Two results are kept apart: withinMemory returning false means memory ran out, while `encoded`
  // holds the encoder's own verdict.
  if (!withinMemory([&] { encoded = encode(format, image, options, type, bytes, error); }, &why)) {
    error = why + " to encode the image";
    return false;
  }
  if (!encoded) {
    if (error.empty()) error = "the encoder failed";
    return false;
  }
  // Cleared so that a failure which sets no errno reads as unknown instead of showing a stale
  // code.
  errno = 0;
  // Reached only with a complete encoding, so an earlier failure leaves an existing target
  // untouched.
  if (!replaceFileContents(path, bytes.data(), bytes.size())) {
    // Saved before the string work below, which may change errno.
    const int e = errno;
    error = std::string("cannot write the file: ") + (e ? std::strerror(e) : "unknown reason");
    return false;
  }
  return true;
}

} // namespace LUtils
