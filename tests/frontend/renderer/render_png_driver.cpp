// Renders the empty scene through the front end's renderer and saves the
// frame buffer: render_png_driver <path>. Prints saveImage's answer.
#include <cstdio>

#include "tests/frontend/renderer/empty_scene_renderer.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  empty_scene::EmptySceneRenderer r(64, 48);
  r.render();
  std::printf("%d\n", r.vfb->saveImage(argv[1]) ? 1 : 0);
  return 0;
}
