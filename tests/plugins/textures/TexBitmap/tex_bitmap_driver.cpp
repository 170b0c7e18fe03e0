// Loads lumo_BitmapBuffer and lumo_TexBitmap, points a TexBitmap at a buffer
// of the given image (gamma 1) and answers, one request a line on standard
// input, "color U V" (the texture's colour at that uv) and "bounds" (the
// texture's bounds, two lines). Colours are printed as four numbers.
//   tex_bitmap_driver <file> <tile 0|1> <invert 0|1>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/plugins/textures/base/texture_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "utils/params/def_params.h"

using namespace TexFixtures;

namespace {

void printColour(const AColor &c) { std::printf("%.9g %.9g %.9g %.9g\n", c.color.r, c.color.g, c.color.b, c.alpha); }

struct DriverGenDesc : UserPluginDesc<PointUVWGen> {
  DriverGenDesc() : UserPluginDesc("PointUVWGen", 0x77F10061, &params, {EXT_LUMO_PLUGIN, EXT_UVWGEN}) {}
  LumoSDK::TableOf<PointUVWGen> params;
};

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s file tile invert\n", argv[0]);
    return 2;
  }
  DriverGenDesc genDesc;
  auto gen = make<PointUVWGen>(genDesc);
  int status = 0;
  {
    LoadedTextures libs;
    if (!libs.load(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_BitmapBuffer.so")) ||
        !libs.load(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_TexBitmap.so"))) {
      std::fprintf(stderr, "cannot load the plug-ins\n");
      return 1;
    }
    LumoPluginInterface *buffer = libs.create("BitmapBuffer");
    LumoPluginInterface *hooks = libs.create("TexBitmap");
    if (!buffer || !hooks) return 1;
    libs.set(buffer, new DefStringParam("file", argv[1]));
    libs.set(buffer, new DefRealParam("gamma", 1.0));
    libs.set(hooks, new DefPluginParam("bitmap", buffer->getPlugin()));
    libs.set(hooks, new DefPluginParam("uvwgen", gen.get()));
    libs.set(hooks, new DefIntParam("tile", std::atoi(argv[2])));
    libs.set(hooks, new DefIntParam("invert", std::atoi(argv[3])));
    TextureInterface *tex = LoadedTextures::texture(hooks);

    LumoTest::FakeRenderer renderer;
    FixtureContext rc;
    {
      RenderScope scope(&renderer, {buffer, gen.get(), hooks});
      std::string line;
      while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string op;
        double u = 0.0, v = 0.0;
        words >> op >> u >> v;
        if (op == "color") {
          gen->uvw = Vector(float(u), float(v), 0.0f);
          rc.nextStamp();
          printColour(tex->getTexColor(rc));
        } else if (op == "bounds") {
          AColor lo, hi;
          tex->getTexColorBounds(lo, hi);
          printColour(lo);
          printColour(hi);
        } else {
          status = 2;
        }
        std::fflush(stdout);
      }
    }
  }
  return status;
}
