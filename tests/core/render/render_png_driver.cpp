// Renders the empty scene with a given background into the default frame
// buffer and saves it: render_png_driver <path> <w> <h> <r> <g> <b>. Prints
// saveImage's answer (1 or 0) and the warnings.
#include <cstdio>
#include <cstdlib>

#include "tests/support/render_fixtures.h"

using namespace render_fixtures;

int main(int argc, char **argv) {
  if (argc != 7) return 2;
  RenderSetup s(std::atoi(argv[2]), std::atoi(argv[3]), 16, 4);
  s.fdata.background = Color(float(std::atof(argv[4])), float(std::atof(argv[5])), float(std::atof(argv[6])));
  s.renderOneFrame();
  const bool ok = s.vfb->saveImage(argv[1]);
  std::printf("%d\n", ok ? 1 : 0);
  for (const auto &m : s.progress.messages) std::printf("%d %s\n", m.level, m.text.c_str());
  return 0;
}
