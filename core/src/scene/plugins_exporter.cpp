// The scene exporter: the scene XML of the manager's plug-ins, written to a
// temporary file beside the target and renamed over it when complete.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lumo/lumo_scene.h"
#include "lumo/scene_xml_writer.h"

namespace LUtils {

namespace {

class PluginsExporter : public LumoPluginsExporterBase {
public:
  PluginsExporter(SceneInfoWithPlugMan *info, const char *path) : info_(info), path_(path ? path : "") {}

  int exportScene(int, int, int, int, int) override {
    if (!info_ || !info_->manager || path_.empty()) return 0;
    std::string temp = path_ + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return 0;
    close(fd);
    temp = name.data();
    bool ok = false;
    try {
      ok = exportSceneXml(*info_->manager, temp.c_str());
    } catch (...) {
      ok = false;
    }
    if (ok && std::rename(temp.c_str(), path_.c_str()) == 0) return 1;
    unlink(temp.c_str());
    return 0;
  }

private:
  SceneInfoWithPlugMan *info_;
  std::string path_;
};

} // namespace

LumoPluginsExporterBase *LumoPluginsExporterBase::newLumoPluginsExporter(SceneInfoWithPlugMan *info, const char *path,
                                                                         int) {
  return new PluginsExporter(info, path);
}

void LumoPluginsExporterBase::deleteLumoPluginsExporter(LumoPluginsExporterBase *exporter) { delete exporter; }

} // namespace LUtils
