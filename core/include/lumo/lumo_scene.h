// LumoScene: the core's scene over a plug-in manager; SceneInfoWithPlugMan
// and the scene exporter that writes a scene's plug-ins to a file.
#pragma once

namespace LUtils {

class PluginManager;

// The render scene. Owned by the renderer that made it; the plug-in manager
// stays its owner's. The parser (may be null) is not owned.
class LumoScene {
public:
  LumoScene(PluginManager *manager, void *parser) : manager_(manager), parser_(parser) {}
  virtual ~LumoScene() = default;
  LumoScene(const LumoScene &) = delete;
  LumoScene &operator=(const LumoScene &) = delete;
  PluginManager *getPluginManager() const { return manager_; }
  void *getParser() const { return parser_; }

private:
  PluginManager *manager_;
  void *parser_;
};

// What an exporter exports: the manager's plug-ins, with an optional
// parameter and settings holder (not owned).
class SceneInfoWithPlugMan {
public:
  SceneInfoWithPlugMan(PluginManager *manager, void *param, void *settings)
      : manager(manager), param(param), settings(settings) {}
  PluginManager *manager;
  void *param;
  void *settings;
};

// Writes a scene file. The first operation, with five zero arguments,
// writes the whole scene; non-zero on success. The target is replaced only
// by a complete file.
class LumoPluginsExporterBase {
public:
  virtual ~LumoPluginsExporterBase() = default;
  virtual int exportScene(int a, int b, int c, int d, int e) = 0;

  static LumoPluginsExporterBase *newLumoPluginsExporter(SceneInfoWithPlugMan *info, const char *path, int flags);
  static void deleteLumoPluginsExporter(LumoPluginsExporterBase *exporter);
};

} // namespace LUtils
