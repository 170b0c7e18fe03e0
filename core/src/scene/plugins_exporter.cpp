// The scene exporter: the scene XML of the manager's plug-ins, written whole
// or not at all.
#include <string>

#include "lumo/lumo_scene.h"
#include "lumo/scene_xml_writer.h"

namespace LUtils {

namespace {

// Checks its inputs, hands the manager and path to exportSceneXml and reduces the outcome to 1 or
// 0, with exceptions also ending as 0. A null path is stored as an empty one, which exportScene
// refuses.
class PluginsExporter : public LumoPluginsExporterBase {
public:
  PluginsExporter(SceneInfoWithPlugMan *info, const char *path) : info_(info), path_(path ? path : "") {}

  int exportScene(int, int, int, int, int) override {
    if (!info_ || !info_->manager || path_.empty()) return 0;
    try {
      return exportSceneXml(*info_->manager, path_.c_str()) ? 1 : 0;
    } catch (...) {
      return 0;
    }
  }

private:
  // Borrowed, so it must stay alive until the last exportScene call; the path is copied.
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
