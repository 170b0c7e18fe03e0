// Driver for the Python tests: saves and loads the plug-in manager's id
// counter through a file stream.
//   plugin_manager_driver save <file>   three automatic instances, then save
//   plugin_manager_driver load <file>   three automatic instances, then load;
//                                       prints "<result> <counter>"
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "utils/pluginmanager/default_plugin_manager.h"
#include "utils/streams/file_stream.h"

using namespace LUtils;

namespace {
class Thing : public Plugin {
public:
  explicit Thing(PluginDesc *d) : desc(d) {}
  PluginDesc *getPluginDesc() override { return desc; }
  PluginDesc *desc;
};

class ThingDesc : public PluginDesc {
public:
  uint64_t getPluginID() override { return 5; }
  Plugin *newPlugin(PluginHost *) override { return new Thing(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t) override { return 0; }
  const char *getName() override { return "Thing"; }
};
} // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  ThingDesc desc;
  DefaultPluginManager pm;
  pm.registerPluginDesc(&desc, nullptr);
  for (int i = 0; i < 3; i++) pm.newPluginByID(5, nullptr, 0);
  PFileStream file;
  int rc = 0;
  if (std::strcmp(argv[1], "save") == 0) {
    if (file.openFile(argv[2], 0) != 0) return 1;
    std::printf("%d\n", pm.saveIDCounter(&file));
  } else if (std::strcmp(argv[1], "load") == 0) {
    if (file.openWithParams(argv[2], GENERIC_READ, FILE_SHARE_READ, 0) != 0) return 1;
    int result = pm.loadIDCounter(&file);
    std::printf("%d %" PRIu64 "\n", result, pm.idCounter());
  } else {
    rc = 2;
  }
  file.close();
  pm.deleteAll();
  return rc;
}
