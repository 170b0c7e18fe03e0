// list_plugins: loads every lumo_*.so of a folder and prints each library's
// name and description and each plug-in type's name and id, newest first.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "examples/console_progress.h"
#include "utils/pluginmanager/plugin_manager.h"

using namespace LUtils;

namespace {
// Loads the matching libraries into a plug-in manager and prints them through two nested
// callbacks: PrintLibraries handles a library and runs PrintTypes over its plug-in descriptions.
// Names and descriptions pass through text, since printing a null with %s is undefined. The
// manager is emptied and deleted only after the listing is done.
const char *text(const char *s) { return s ? s : ""; }

class PrintTypes : public EnumPluginDescCallback {
public:
  int call(PluginDesc *desc) override {
    std::printf("  %s (id %" PRIu64 ")\n", text(desc->getName()), desc->getPluginID());
    return 1;
  }
};

class PrintLibraries : public EnumLibraryCallback {
public:
  int call(PluginLibDesc *lib) override {
    std::printf("Library \"%s\": %s\n", text(lib->getName()), text(lib->getDescription()));
    PrintTypes types;
    lib->enumPluginDescs(&types);
    return 1;
  }
};
} // namespace

int main(int argc, char **argv) {
  bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
  // verbose counts as 0 or 1: with -v there must be 3 arguments and the folder is argv[2], without
  // it 2 and argv[1].
  if (argc != 2 + verbose) {
    std::fprintf(stderr, "usage: list_plugins [-v] <plug-in folder>\n");
    return 2;
  }
  std::string mask = std::string(argv[1 + verbose]) + "/lumo_*.so";
  ConsoleProgress progress(verbose);
  PluginManager *manager = newDefaultPluginManager();
  manager->loadLibrary(mask.c_str(), nullptr, &progress);
  PrintLibraries libraries;
  manager->enumLibraries(&libraries);
  manager->deleteAll();
  deleteDefaultPluginManager(manager);
  return 0;
}
