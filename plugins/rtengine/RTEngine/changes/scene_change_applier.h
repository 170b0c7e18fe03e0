// SceneChangeApplier: replays checked scene-change streams into the local
// scene and, at the end of a batch, begins, re-caches and deletes what the
// batch touched, recompiles the geometry and rebuilds the lights.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace LUtils {

class LumoFrameData;
class LumoRenderer;
class LumoSequenceData;
class LumoScene;
class Plugin;
class PluginManager;
class SceneChangeStream;
struct ParamChange;

// Runs on one render thread while every other thread of the run stands at
// the barrier, so it takes no lock. Its tables persist between streams: a
// batch may span several streams and is applied when its end arrives.
class SceneChangeApplier {
public:
  // What the applier works on; all of it owned elsewhere.
  struct Target {
    LumoRenderer *core = nullptr;
    // The engine plug-in's own id: a create record for it makes nothing.
    uint64_t engineId = 0;
    // On a slave, output paths must stay in the job folder.
    bool slave = false;
  };

  // 1 when the stream closed a batch and the batch was applied, 0 otherwise.
  // Messages go to standard output.
  int apply(const SceneChangeStream &stream, const Target &target);
  // Whether a parameter change on a slave would make it write outside its
  // job folder (an output path that is absolute or climbs with "..").
  static bool leavesJobFolder(const ParamChange &change);

  // The data index of the last stream seen.
  uint32_t dataIndex = 0;

private:
  void record(const struct SceneChangeRecord &r, LumoScene *scene, PluginManager *manager, const Target &target);
  void paramChange(const struct SceneChangeRecord &r, LumoScene *scene, PluginManager *manager, const Target &target);
  void noteKinds(Plugin *plugin);
  void applyBatch(LumoScene *scene, PluginManager *manager, const Target &target);
  void beginPlugin(Plugin *plugin, LumoRenderer *core, int depth);
  // A full reload ends the core's frame and sequence and begins them again
  // with the same records once the reload's records are replayed.
  void beginFullReload(PluginManager *manager, const Target &target);
  void endFullReload(const Target &target);
  void clear();

  std::vector<Plugin *> createdPlugins, changedPlugins, deletedPlugins;
  std::set<Plugin *> createdSet, changedSet, begunSet;
  bool applyPending = false;
  bool geometryChanged = false;
  bool fullReload = false;
  bool lightsChanged = false;
  Plugin *cameraPlugin = nullptr;
  Plugin *dofSettingsPlugin = nullptr;
  Plugin *cameraSettingsPlugin = nullptr;
  LumoFrameData *savedFrameData = nullptr;
  LumoSequenceData *savedSequenceData = nullptr;
};

} // namespace LUtils
