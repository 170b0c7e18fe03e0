// Fills the default frame buffer with a known image and saves it:
//   vfb_save_driver PIXELS W H      PIXELS: raw RGBA floats, rows from the top
// The empty scene is rendered once (linear colour mapping times 2, an Alpha
// channel), then the pixels go in through the frame buffer's row interface.
// Commands from standard input, one answer line each:
//   save PATH TYPE TILED SEPARATE_ALPHA    saveImageFile: "ok" or "error <reason>"
//   plain PATH                             saveImage: 1 or 0, then its warnings
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lumo/vfb_rows.h"
#include "tests/support/coverage_channel.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/sample_type_names.h"

using namespace render_fixtures;

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  std::ifstream f(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.size() != size_t(w) * size_t(h) * 16) return 2;
  std::vector<float> pixels(bytes.size() / 4);
  std::memcpy(pixels.data(), bytes.data(), bytes.size());

  RenderSetup s(w, h, 16, 2);
  s.fdata.dark_mult = s.fdata.bright_mult = 2.0f;
  CoverageChannel alpha;
  s.sdata.outputChannels.push_back(&alpha);
  s.renderOneFrame();
  auto *rows = static_cast<FrameBufferRows *>(s.vfb->newInterface(EXT_IMAGE_BUFFER_SERVICE));
  for (int y = 0; y < h; ++y)
    if (!rows || !rows->setRow(0, y, w, &pixels[size_t(y) * size_t(w) * 4])) return 3;

  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string op, path, type;
    int tiled = 0, separate = 0;
    in >> op >> path;
    if (op == "save") {
      in >> type >> tiled >> separate;
      ImageSaveOptions options;
      options.file.sampleType = LumoTest::sampleTypeNamed(type);
      options.file.tiled = tiled != 0;
      options.separateAlpha = separate != 0;
      std::string error;
      const bool ok = s.vfb->saveImageFile(path.c_str(), options, error);
      std::printf("%s\n", ok ? "ok" : ("error " + error).c_str());
    } else if (op == "plain") {
      s.progress.messages.clear();
      std::printf("%d\n", s.vfb->saveImage(path.c_str()) ? 1 : 0);
      for (const auto &m : s.progress.messages) std::printf("%d %s\n", m.level, m.text.c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
