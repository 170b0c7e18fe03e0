// Renders the empty scene into the default frame buffer with a colour
// mapping and, optionally, an alpha output channel, then saves it:
// mapped_png_driver <path> <r> <g> <b> <type> <dark> <bright> <gamma> <alpha 0|1>.
// Prints saveImage's answer (1 or 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/coverage_channel.h"
#include "tests/support/render_fixtures.h"

using namespace render_fixtures;

int main(int argc, char **argv) {
  if (argc != 10) return 2;
  RenderSetup s(8, 6, 4, 2);
  s.fdata.background = Color(float(std::atof(argv[2])), float(std::atof(argv[3])), float(std::atof(argv[4])));
  s.sdata.params.color_mapping.type = std::atoi(argv[5]);
  s.fdata.dark_mult = float(std::atof(argv[6]));
  s.fdata.bright_mult = float(std::atof(argv[7]));
  s.sdata.params.color_mapping.gamma = float(std::atof(argv[8]));
  CoverageChannel alpha;
  if (std::atoi(argv[9])) s.sdata.outputChannels.push_back(&alpha);
  s.renderOneFrame();
  std::printf("%d\n", s.vfb->saveImage(argv[1]) ? 1 : 0);
  return 0;
}
