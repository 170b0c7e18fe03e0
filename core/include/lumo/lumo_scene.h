// LumoScene: the core's scene over a plug-in manager; SceneInfoWithPlugMan
// and the scene exporter that writes a scene's plug-ins to a file.
#pragma once

#include <cstdint>
#include <memory>

namespace LUtils {

class CommandQueue;
class Plugin;
class PluginManager;
struct SceneEditState;

// The render scene. Owned by the renderer that made it; the plug-in manager
// stays its owner's. The parser (may be null) is not owned. Scenes over one
// plug-in manager share one edit state: the command queue, the recording
// setting, the current plug-in and the parameter values set through
// indirectParamValueChange (owned there until the last such scene goes).
// The edit operations may be called from any thread; they lock the shared
// state.
class LumoScene {
public:
  LumoScene(PluginManager *manager, void *parser);
  virtual ~LumoScene();
  LumoScene(const LumoScene &) = delete;
  LumoScene &operator=(const LumoScene &) = delete;
  PluginManager *getPluginManager() const { return manager_; }
  void *getParser() const { return parser_; }

  // Deletes a plug-in of the manager; records kind 0. 1, or 0 when unknown.
  virtual int deletePlugin(Plugin *plugin, int reserved);
  // The plug-in last created or changed through the scene, or null.
  virtual Plugin *currentPlugin();
  // Records kind 1 for the current plug-in (its hooks are begun by whoever
  // replays the stream).
  virtual void beginCurrentPlugin();
  // A plug-in of type descriptorId named name with instance id (0: the
  // manager's next); records kind 2. Null when the type is unknown.
  virtual Plugin *createPlugin(uint64_t descriptorId, const char *name, uint64_t id);
  // Replaces plug-in id by a new plug-in of type descriptorId that keeps
  // the id and the name (not the parameters); records kind 7 with the type
  // as its u64 payload. Null, and nothing changed, when either is unknown.
  virtual Plugin *replacePlugin(uint64_t descriptorId, uint64_t id);
  // Sets parameter name of plug-in id from a value in the core's encoding
  // (see encodeParamValue) of valueBytes bytes; records kind 3. 1, or 0 for
  // an unknown plug-in, type or a value that does not fit its bytes.
  virtual int indirectParamValueChange(uint64_t id, const char *name, const void *value, uint32_t valueBytes, int type);
  // Records kinds 4 (geometry changed), 5 and 6 (around a full reload) and 8
  // (end of a batch).
  virtual void recordChange(uint32_t kind);
  // Non-zero: edits are recorded (the default). A replayer sets 0 while it
  // applies a stream, so that replayed edits are not recorded again.
  virtual void setRecording(int on);
  virtual int getRecording();
  // The queue shared by the manager's scenes.
  CommandQueue *getCommandQueue();

private:
  PluginManager *manager_;
  void *parser_;
  std::shared_ptr<SceneEditState> edits_;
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
