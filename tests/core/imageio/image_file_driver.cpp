// Runs the image-file API on commands from standard input, one a line, and
// answers each with one line ("ok ..." or "error <reason>"):
//   write PATH W H CHANNELS TYPE TILED PIXELS   PIXELS: a file of raw floats
//   canwrite PATH TYPE TILED
//   read PATH OUT [MAX_PIXELS]                  OUT gets the raw RGBA floats
//   limit MB                                    caps the address space now
// TYPE is default, uint8, uint16, half, float32 or rgbe; TILED 0 or 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lumo/image_file.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/sample_type_names.h"

using namespace LUtils;

namespace {

std::string answer(const std::string &line) {
  std::istringstream in(line);
  std::string op, path;
  in >> op >> path;
  std::string error;
  if (op == "write") {
    int w = 0, h = 0, c = 0, tiled = 0;
    std::string type, data;
    in >> w >> h >> c >> type >> tiled >> data;
    std::ifstream f(data, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<float> pixels(bytes.size() / 4);
    if (!pixels.empty()) std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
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
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char *>(image.rgba.data()), std::streamsize(image.rgba.size() * 4));
    return "ok " + std::to_string(image.width) + " " + std::to_string(image.height) + " " +
           std::to_string(image.fileChannels) + " " + (image.floatSamples ? "float" : "integer");
  }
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
