// Runs the image-file API on commands from standard input, one a line, and
// answers each with one line ("ok ..." or "error <reason>"):
//   write PATH W H CHANNELS TYPE TILED PIXELS   PIXELS: a file of raw floats
//   canwrite PATH TYPE TILED
//   read PATH OUT [MAX_PIXELS]                  OUT gets the raw RGBA floats
//   levels PATH OUT                             a PNG's raw RGBA 16-bit levels
//   limit MB                                    caps the address space now
//   codec read PATH OUT                         read, by the OpenImageIO codec
//   codec write PATH W H CHANNELS TYPE PIXELS   write, by the OpenImageIO codec
//   mapped                                      whether that codec is loaded
// TYPE is default, uint8, uint16, half, float32 or rgbe; TILED 0 or 1. The
// codec's commands take PNG only, and 8- or 16-bit samples.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/src/imageio/image_backend.h"
#include "core/src/imageio/sample_quantize.h"
#include "lumo/image_file.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/sample_type_names.h"

using namespace LUtils;

namespace {

std::vector<float> pixelFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> pixels(bytes.size() / 4);
  if (!pixels.empty()) std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
  return pixels;
}

// The image's RGBA floats to `out`, its size and kind in the answer.
std::string readAnswer(const ImageFileData &image, const std::string &out) {
  std::ofstream f(out, std::ios::binary);
  f.write(reinterpret_cast<const char *>(image.rgba.data()), std::streamsize(image.rgba.size() * 4));
  return "ok " + std::to_string(image.width) + " " + std::to_string(image.height) + " " +
         std::to_string(image.fileChannels) + " " + (image.floatSamples ? "float" : "integer");
}

template <class S, class Q> std::vector<S> quantized(const std::vector<float> &pixels, Q q) {
  std::vector<S> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) out[i] = q(pixels[i]);
  return out;
}

std::string codecAnswer(std::istringstream &in) {
  std::string op, path, error;
  in >> op >> path;
  ImageCodec *codec = imageCodec(error);
  if (!codec) return "error " + error;
  if (op == "read") {
    std::string out;
    in >> out;
    ImageFileData image;
    if (!codec->decode(DecodeRequest{path.c_str(), "png", ImageReadLimits()}, image, error)) return "error " + error;
    return readAnswer(image, out);
  }
  int w = 0, h = 0, c = 0;
  std::string type, data;
  in >> w >> h >> c >> type >> data;
  const std::vector<float> pixels = pixelFile(data);
  if (op != "write" || pixels.size() != size_t(w) * size_t(h) * size_t(c)) return "error unknown command";
  const bool sixteen = type == "uint16";
  const std::vector<uint8_t> levels8 = quantized<uint8_t>(pixels, quantize8);
  const std::vector<uint16_t> levels16 = quantized<uint16_t>(pixels, quantize16);
  std::vector<std::string> names = {"R", "G", "B", "A"};
  names.resize(size_t(c));
  if (c == 1) names = {"Y"};
  EncodeRequest request{"png", w, h, c, ImageSampleType::uint8, levels8.data(), false, names};
  if (sixteen) {
    request.type = ImageSampleType::uint16;
    request.samples = levels16.data();
  }
  std::vector<unsigned char> bytes;
  if (!codec->encode(request, bytes, error)) return "error " + error;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return "ok";
}

bool codecMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(kImageCodecLibrary) != std::string::npos) return true;
  return false;
}

std::string answer(const std::string &line) {
  std::istringstream in(line);
  std::string op, path;
  in >> op >> path;
  std::string error;
  if (op == "write") {
    int w = 0, h = 0, c = 0, tiled = 0;
    std::string type, data;
    in >> w >> h >> c >> type >> tiled >> data;
    const std::vector<float> pixels = pixelFile(data);
    if (pixels.size() != size_t(w) * size_t(h) * size_t(c)) return "error the pixel file does not fit the size";
    ImageWriteOptions options;
    options.sampleType = LumoTest::sampleTypeNamed(type);
    options.tiled = tiled != 0;
    const ImageBufferView view{pixels.data(), w, h, c};
    return writeImageFile(path, view, options, error) ? "ok" : "error " + error;
  }
  if (op == "canwrite") {
    std::string type;
    int tiled = 0;
    in >> type >> tiled;
    ImageWriteOptions options;
    options.sampleType = LumoTest::sampleTypeNamed(type);
    options.tiled = tiled != 0;
    return canWriteImageFile(path, options, error) ? "ok" : "error " + error;
  }
  if (op == "read") {
    std::string out;
    long long maxPixels = 0;
    in >> out >> maxPixels;
    ImageReadLimits limits;
    if (maxPixels > 0) limits.maxPixels = maxPixels;
    ImageFileData image;
    if (!readImageFile(path, limits, image, error)) return "error " + error;
    return readAnswer(image, out);
  }
  if (op == "levels") {
    std::string out;
    in >> out;
    PngPixels png;
    if (!readPng(path, ImageReadLimits(), png, error)) return "error " + error;
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char *>(png.samples.data()), std::streamsize(png.samples.size() * 2));
    return "ok " + std::to_string(png.width) + " " + std::to_string(png.height) + " " + std::to_string(png.maxValue);
  }
  if (op == "codec") {
    std::istringstream rest(line.substr(line.find("codec") + 6));
    return codecAnswer(rest);
  }
  if (op == "mapped") return codecMapped() ? "ok mapped" : "ok unmapped";
  if (op == "limit") return LumoTest::limitAddressSpace(std::stoull(path) << 20) ? "ok" : "error cannot limit";
  return "error unknown command";
}

} // namespace

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    std::printf("%s\n", answer(line).c_str());
    std::fflush(stdout);
  }
  return 0;
}
