// Loads lumo_BitmapBuffer, sets its parameters from the command line and
// answers lookups read from standard input, one per line:
//   pixel X Y | color U V TILE | filtered U V DU DV TILE | bounds | size | frame | render
//   | file PATH (the file parameter changed; a render reads it)
// Colours are printed as four numbers; messages of the buffer as
// "MSG <level> <text>" lines as they come.
//   bitmap_buffer_driver <file> <gamma> <filter_type> <filter_blur>
// or, for the library and its parameter table,
//   bitmap_buffer_driver --describe
// With --serve alone the runs come from stdin (tests/support/probe_server.h),
// the plug-in's library loaded once by the server, and run in the server
// itself: each run's plug-in manager attaches the library's descriptors to
// its host and detaches them again, and the library stays loaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lumo/bitmap_buffer_interface.h"
#include "lumo/frame_data.h"
#include "lumo/plugin_host.h"
#include "lumo/sdk.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/probe_server.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

using DriverRenderer = LumoTest::FakeRenderer;

void print(const AColor &c) { std::printf("%.9g %.9g %.9g %.9g\n", c.color.r, c.color.g, c.color.b, c.alpha); }

} // namespace

// The library, its type and the parameter table, one line each.
int describe() {
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  PluginLibDesc *lib =
      manager->loadLibrary(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_BitmapBuffer.so").c_str(), &host, nullptr);
  if (!lib) return 1;
  PluginDesc *d = manager->findPluginDescByName("BitmapBuffer");
  std::printf("library %s|%s|%d\n", lib->getName(), lib->getDescription(), lib->enumPluginDescs(nullptr));
  std::printf("type %llu %d %d %d\n", (unsigned long long)d->getPluginID(), d->supportsInterface(EXT_BITMAP_BUFFER),
              d->supportsInterface(EXT_LUMO_PLUGIN), d->supportsInterface(EXT_TEXTURE));
  LumoParameterListDesc *pd = host.getParameterDesc(d->getPluginID());
  for (int i = 0; pd && i < pd->getNumParams(); ++i) {
    LumoPluginParameter *def = pd->getParamDefault(i);
    std::printf("param %s|%d|%d|%s|", pd->getParamName(i), pd->getParamType(i), pd->getParamCount(i),
                pd->getParamHints(i) ? "hints" : "");
    if (pd->getParamType(i) == paramtype_string)
      std::printf("%s\n", def && def->getString(0, 0.0) ? def->getString(0, 0.0) : "");
    else if (pd->getParamType(i) == paramtype_float) std::printf("%.9g\n", def ? def->getFloat(0, 0.0) : -1.0f);
    else std::printf("%d\n", def ? def->getInt(0, 0.0) : -1);
  }
  manager->unloadAll(&host);
  deleteDefaultPluginManager(manager);
  return 0;
}

int drive(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--describe") return describe();
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s file gamma filter_type filter_blur\n", argv[0]);
    return 2;
  }
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  if (!manager->loadLibrary(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_BitmapBuffer.so").c_str(), &host, nullptr)) {
    std::fprintf(stderr, "cannot load the plug-in\n");
    return 1;
  }
  Plugin *buffer = manager->newPlugin("BitmapBuffer", &host, 0);
  auto *lumo = static_cast<LumoPluginInterface *>(buffer->newInterface(EXT_LUMO_PLUGIN));
  auto *bitmap = static_cast<BitmapBufferInterface *>(buffer->newInterface(EXT_BITMAP_BUFFER));
  DefStringParam file("file", argv[1]);
  DefRealParam gamma("gamma", std::atof(argv[2]));
  DefIntParam filter("filter_type", std::atoi(argv[3]));
  DefRealParam blur("filter_blur", std::atof(argv[4]));
  for (LumoPluginParameter *p :
       {static_cast<LumoPluginParameter *>(&file), static_cast<LumoPluginParameter *>(&gamma),
        static_cast<LumoPluginParameter *>(&filter), static_cast<LumoPluginParameter *>(&blur)})
    lumo->setParameter(p);

  render_fixtures::RecordingProgress progress;
  DriverRenderer r;
  r.sd.progress = &progress;
  size_t shown = 0;
  auto flush = [&] {
    for (; shown < progress.messages.size(); ++shown) {
      std::string text = progress.messages[shown].text;
      while (!text.empty() && text.back() == '\n') text.pop_back();
      std::printf("MSG %d %s\n", progress.messages[shown].level, text.c_str());
    }
  };
  lumo->renderBegin(&r);
  lumo->frameBegin(&r);
  flush();

  std::list<DefStringParam> files;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string op;
    words >> op;
    if (op == "file") {
      std::string path;
      words >> path;
      files.emplace_back("file", path.c_str());
      lumo->setParameter(&files.back());
      std::printf("filed\n");
      std::fflush(stdout);
      continue;
    }
    // Numbers through strtod, which reads "nan" and "inf" as well.
    std::vector<double> a;
    for (std::string w; words >> w;) a.push_back(std::strtod(w.c_str(), nullptr));
    a.resize(8, 0.0);
    AColor c(0.0f, 0.0f, 0.0f, 0.0f);
    if (op == "pixel") {
      print(bitmap->getPixelColor(c, int(a[0]), int(a[1])));
    } else if (op == "color") {
      print(bitmap->getBitmapColor(c, float(a[0]), float(a[1]), int(a[2])));
    } else if (op == "filtered") {
      print(bitmap->getFilteredBitmapColor(c, float(a[0]), float(a[1]), float(a[2]), float(a[3]), int(a[4])));
    } else if (op == "bounds") {
      AColor lo, hi;
      bitmap->getBitmapColorBounds(lo, hi);
      print(lo);
      print(hi);
    } else if (op == "size") {
      int w = -1, h = -1;
      bitmap->getBitmapSize(w, h);
      std::printf("%d %d\n", w, h);
    } else if (op == "render") {
      lumo->renderEnd(&r);
      lumo->renderBegin(&r);
      lumo->frameBegin(&r);
      flush();
      std::printf("rendered\n");
    } else if (op == "frame") {
      r.fd.t += 1.0;
      lumo->frameBegin(&r);
      lumo->frameEnd(&r);
      flush();
      std::printf("framed\n");
    }
    std::fflush(stdout);
  }
  lumo->renderEnd(&r);
  manager->deletePlugin(buffer);
  manager->unloadAll(&host);
  deleteDefaultPluginManager(manager);
  return 0;
}

int main(int argc, char **argv) {
  // The library and those it needs are mapped and relocated once; each run's
  // own load finds them there.
  if (probeserver::Serving(argc, argv) &&
      !::dlopen(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_BitmapBuffer.so").c_str(), RTLD_NOW))
    return 1;
  return probeserver::Main(argc, argv, drive, probeserver::AllHere());
}
