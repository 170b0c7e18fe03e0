// Replaying scene-change streams into the local scene and applying a batch.
#include "plugins/rtengine/RTEngine/changes/scene_change_applier.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lumo/command_queue.h"
#include "lumo/frame_data.h"
#include "lumo/interface_ids.h"
#include "lumo/lumo_plugin.h"
#include "lumo/lumo_scene.h"
#include "lumo/parameter_list.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_interfaces.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/engine_services.h"
#include "plugins/rtengine/RTEngine/changes/delete_plugins_callback.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_stream.h"
#include "utils/params/plugin_parameter.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

namespace {

// Replays recorded scene edits into the local scene and then brings the running render up to date
// with them. Each record changes the scene at once where it can, while created, changed and
// deleted plug-ins are gathered in lists and flags. An end-of-batch record makes apply hand these
// to applyBatch, which stops what depends on the scene, begins, restarts and deletes plug-ins, and
// starts it again. The lists live in the object, so a batch may span several streams. Between the
// full-reload records the gathering is mostly off, because the whole sequence is ended and begun
// again instead.
constexpr uint64_t kSettingsCameraDofId = 0x77834715;
constexpr uint64_t kSettingsCameraId = 0x77834705;
// Plug-ins referring to plug-ins referring to ...: a cycle must not recurse
// without end.
constexpr int kBeginDepthLimit = 256;

bool has(Plugin *p, uint64_t id) { return p && p->newInterface(id) != nullptr; }
LumoPluginInterface *lumoOf(Plugin *p) {
  return p ? static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)) : nullptr;
}
unsigned low32(uint64_t id) { return unsigned(id & 0xFFFFFFFFu); }
const char *nameOf(Plugin *p) { return p && p->getName() ? p->getName() : ""; }

// What decides whether a geometry plug-in's change moved or swapped it.
struct GeometryState {
  PluginBase *geometry = nullptr;
  Transform transform{1};
  int visible = 1;

  // A parameter the plug-in lacks keeps its default in both readings, so it never counts as a
  // difference.
  static GeometryState read(LumoPluginInterface *lp) {
    GeometryState s;
    LumoParameterList *list = lp ? lp->getParameterList() : nullptr;
    if (!list) return s;
    if (LumoPluginParameter *g = list->getParam("geometry")) s.geometry = g->getObject(0, 0.0);
    if (LumoPluginParameter *t = list->getParam("transform")) s.transform = t->getTransform(0, 0.0);
    if (LumoPluginParameter *v = list->getParam("visible")) s.visible = v->getBool(0, 0.0);
    return s;
  }
  // A NaN never equals itself, so a NaN transform always counts as moved.
  bool differs(const GeometryState &o) const {
    if (geometry != o.geometry || visible != o.visible) return true;
    // Reads the matrix as nine consecutive floats, which relies on its three vectors being stored
    // without padding.
    const float *a = &transform.m.f[0].x, *b = &o.transform.m.f[0].x;
    for (int i = 0; i < 9; ++i)
      if (!(a[i] == b[i])) return true;
    const float *c = &transform.offs.x, *d = &o.transform.offs.x;
    for (int i = 0; i < 3; ++i)
      if (!(c[i] == d[i])) return true;
    return false;
  }
};

bool isOutputPathParam(const std::string &name) {
  return name == "img_file" || name == "img_dir" || name == "lmimg_file" || name == "auto_save_file";
}

void beginCamera(LumoSequenceData *sd, LumoRenderer *core) {
  if (sd && sd->camera) {
    sd->camera->renderBegin(core);
    sd->camera->frameBegin(core);
  }
}
// Mirrors beginCamera: the frame ends before the render does.
void endCamera(LumoSequenceData *sd, LumoRenderer *core) {
  if (sd && sd->camera) {
    sd->camera->frameEnd(core);
    sd->camera->renderEnd(core);
  }
}

} // namespace

bool SceneChangeApplier::leavesJobFolder(const ParamChange &change) {
  if (change.type != paramtype_string || !isOutputPathParam(change.name)) return false;
  const char *v = reinterpret_cast<const char *>(change.value);
  // The value may lack a terminating zero, so the search stops at its recorded size.
  const size_t n = strnlen(v, change.valueBytes);
  const std::string path(v, n);
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return true;
  // ".." as a whole component, with either separator.
  size_t start = 0;
  // Checks one component at a time. For "a/../b" the first pass sees "a", the second starts at 2,
  // ends at 4 and finds "..", while a name such as "..a" does not match. At the last component end
  // is the path's size, so start moves past it and the loop stops.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// Only raises flags, so one geometry or light plug-in is enough to mark the whole batch; clear and
// the end of a full reload lower them.
void SceneChangeApplier::noteKinds(Plugin *plugin) {
  if (has(plugin, EXT_GEOM_GEN)) geometryChanged = true;
  if (has(plugin, EXT_LIGHT)) lightsChanged = true;
}

// Returns 1 only when a batch was applied. With 0 the records may still have been replayed, and
// their effects wait in the lists for a later stream that ends the batch.
int SceneChangeApplier::apply(const SceneChangeStream &stream, const Target &target) {
  auto *access = target.core ? static_cast<LumoRendererSceneAccess *>(
                                   target.core->newInterface(EXT_LUMORENDERER_SCENEACCESS))
                             : nullptr;
  LumoScene *scene = access ? access->getScene() : nullptr;
  PluginManager *manager = scene ? scene->getPluginManager() : nullptr;
  if (!manager) return 0;
  dataIndex = stream.dataIndex();
  std::printf("New data index is %i\n", int(dataIndex));
  // Replayed edits are not recorded again.
  const int recording = scene->getRecording();
  scene->setRecording(0);
  for (const SceneChangeRecord &r : stream.records()) record(r, scene, manager, target);
  // Puts back the value found on entry, not simply on, since recording may have been off before.
  scene->setRecording(recording);
  if (!applyPending) return 0;
  applyBatch(scene, manager, target);
  return 1;
}

void SceneChangeApplier::record(const SceneChangeRecord &r, LumoScene *scene, PluginManager *manager,
                                const Target &target) {
  LumoRenderer *core = target.core;
  switch (r.kind) {
  // The plug-in is only queued here, because it must still get frameEnd and renderEnd in
  // applyBatch before it goes.
  case kChangeDeletePlugin: {
    Plugin *p = manager->findPlugin(r.pluginId);
    if (!p) return;
    std::printf("Deleting plugin %i (%s)\n", int(low32(r.pluginId)), nameOf(p));
    // A second delete of the same plug-in must not delete it twice.
    bool pending = false;
    for (Plugin *d : deletedPlugins) pending = pending || d == p;
    if (lumoOf(p) && !fullReload && !pending) {
      noteKinds(p);
      deletedPlugins.push_back(p);
      // A plug-in about to be deleted need not be restarted first. The last entry fills the gap,
      // so removing A from A, B, C leaves C, B. One created in the same batch stays in
      // createdPlugins and is begun before it is ended and deleted.
      if (changedSet.erase(p)) {
        for (Plugin *&c : changedPlugins)
          if (c == p) {
            c = changedPlugins.back();
            changedPlugins.pop_back();
            break;
          }
      }
    }
    // applyBatch uses these pointers after the deletions, so they must not keep a deleted plug-in.
    if (p == cameraPlugin) cameraPlugin = nullptr;
    if (p == dofSettingsPlugin) dofSettingsPlugin = nullptr;
    if (p == cameraSettingsPlugin) cameraSettingsPlugin = nullptr;
    return;
  }
  // Acts at once on the scene's current plug-in instead of waiting for the end of the batch.
  case kChangeBeginPlugin: {
    Plugin *p = scene->currentPlugin();
    LumoPluginInterface *lp = lumoOf(p);
    if (!lp || fullReload) return;
    noteKinds(p);
    lp->renderBegin(core);
    lp->frameBegin(core);
    return;
  }
  case kChangeCreatePlugin: {
    // The engine itself is already running here and must not be created a second time.
    if (r.pluginId == target.engineId) return;
    std::string name;
    changeName(r, name);
    scene->createPlugin(r.descriptorId, name.c_str(), r.pluginId);
    // Success is judged by looking the id up again, not by what createPlugin returns.
    Plugin *p = manager->findPlugin(r.pluginId);
    if (p && lumoOf(p)) {
      if (!fullReload) {
        std::printf("Creating plugin %i (%s)\n", int(low32(r.pluginId)), nameOf(p));
        noteKinds(p);
        createdPlugins.push_back(p);
        createdSet.insert(p);
      }
    } else {
      std::printf("Failed to create plugin %i (%s)", int(low32(r.pluginId)), name.c_str());
    }
    if (p) {
      // Remembered during a full reload too, so the next applyBatch still passes these settings
      // on.
      if (p->getTypeID() == kSettingsCameraDofId) dofSettingsPlugin = p;
      if (p->getTypeID() == kSettingsCameraId) cameraSettingsPlugin = p;
    }
    return;
  }
  case kChangeParamValue:
    paramChange(r, scene, manager, target);
    return;
  case kChangeGeometry:
    geometryChanged = true;
    return;
  case kChangeFullReloadBegin:
    fullReload = true;
    beginFullReload(manager, target);
    return;
  case kChangeFullReloadEnd:
    // Also drops flags raised before the reload, so a following end of batch does not stop the ray
    // server or rebuild the lights on their account.
    geometryChanged = lightsChanged = fullReload = false;
    endFullReload(target);
    return;
  case kChangeReplacePlugin: {
    uint64_t type = 0;
    // The type id is stored lowest byte first: payload bytes 1, 2 and six zeros give 0x0201.
    for (int i = 7; i >= 0; --i) type = (type << 8) | r.payload[i];
    scene->replacePlugin(type, r.pluginId);
    Plugin *p = manager->findPlugin(r.pluginId);
    if (p && lumoOf(p) && !fullReload) std::printf("Replacing plugin %i (%s)\n", int(low32(r.pluginId)), nameOf(p));
    return;
  }
  case kChangeEndOfBatch:
    // Only marks the batch. Records after this one in the same stream are still replayed before
    // applyBatch runs.
    applyPending = true;
    return;
  default:
    return;
  }
}

void SceneChangeApplier::paramChange(const SceneChangeRecord &r, LumoScene *scene, PluginManager *manager,
                                     const Target &target) {
  ParamChange change;
  if (!splitParamChange(r, change)) return;
  if (target.slave && leavesJobFolder(change)) {
    std::printf("Ignoring %s of plugin %i: the path leaves the job folder\n", change.name.c_str(),
                int(low32(r.pluginId)));
    return;
  }
  Plugin *p = manager->findPlugin(r.pluginId);
  LumoPluginInterface *lp = lumoOf(p);
  const bool geometry = lp && has(p, EXT_GEOM_GEN);
  // Must be read before the new value is written, as the comparison below needs the old state.
  // Setting a parameter to the value it already has then does not cause a geometry rebuild.
  const GeometryState before = geometry ? GeometryState::read(lp) : GeometryState();
  scene->indirectParamValueChange(r.pluginId, change.name.c_str(), change.value, change.valueBytes, change.type);
  if (geometry && GeometryState::read(lp).differs(before)) geometryChanged = true;
  if (!fullReload && p) {
    // The set lets each plug-in into the list once, so ten edits to one plug-in cost a single
    // restart.
    if (changedSet.insert(p).second) changedPlugins.push_back(p);
    if (has(p, EXT_LIGHT)) lightsChanged = true;
  }
  if (has(p, EXT_RENDER_VIEW)) cameraPlugin = p;
}

void SceneChangeApplier::beginPlugin(Plugin *plugin, LumoRenderer *core, int depth) {
  LumoPluginInterface *lp = lumoOf(plugin);
  // A plug-in is marked as begun before its references are followed, which ends cycles: if A and B
  // refer to each other, A begins B, B finds A marked, and A then begins. One turned away by the
  // depth limit is not marked, so the loop in applyBatch can still begin it on its turn.
  if (!lp || depth > kBeginDepthLimit || !createdSet.count(plugin) || !begunSet.insert(plugin).second) return;
  // Plug-ins this one refers to, created by the same batch, begin first.
  if (LumoParameterList *list = lp->getParameterList()) {
    for (int i = 0, n = list->getNumParams(); i < n; ++i) {
      LumoPluginParameter *param = list->getParamByIndex(i);
      const int type = param ? int(param->getType(0, 0.0)) : paramtype_unspecified;
      // A range test that relies on the order of the type constants: those from object to texture
      // transform may hold plug-in references.
      if (type < paramtype_object || type > paramtype_texture_transform) continue;
      const int count = param->getCount(0.0);
      // A negative count is taken as a single value, read at index 0.
      for (int j = 0; j < (count < 0 ? 1 : count); ++j)
        beginPlugin(dynamic_cast<Plugin *>(param->getObject(j, 0.0)), core, depth + 1);
    }
  }
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  if (auto *view = static_cast<RenderViewExtension *>(plugin->newInterface(EXT_RENDER_VIEW)))
    if (sd) view->setupSequenceData(sd);
  LumoCamera *camera = sd ? sd->camera : nullptr;
  const int cameraType = sd ? sd->params.camera_type : 0;
  auto *settings = static_cast<RenderSettingsInterface *>(plugin->newInterface(EXT_RENDER_SETTINGS));
  // Sequence data is filled in before renderBegin, and frame data between renderBegin and
  // frameBegin, so each call finds its settings in place.
  if (settings && sd) settings->setupSequenceData(sd);
  lp->renderBegin(core);
  if (settings && core && core->getFrameData()) settings->setupFrameData(core->getFrameData());
  lp->frameBegin(core);
  if (sd && (sd->camera != camera || sd->params.camera_type != cameraType)) {
    // Mode 2 keeps the sampler's camera object and only takes its new type.
    core->setCameraRaySampler(sd->camera, sd->camera != camera ? 0 : 2, nullptr);
    beginCamera(sd, core);
  }
}

void SceneChangeApplier::beginFullReload(PluginManager *manager, const Target &target) {
  auto *coreRenderer = dynamic_cast<LumoPluginRenderer *>(target.core);
  // A second begin without its end must not save the records twice (the
  // sequence is already ended).
  if (!coreRenderer || savedSequenceData) return;
  // Both are fetched while the sequence still runs; endFullReload passes the same pointers back to
  // begin it again.
  savedFrameData = coreRenderer->getFrameData();
  savedSequenceData = coreRenderer->getSequenceData();
  coreRenderer->endFrame();
  coreRenderer->endSequence();
  DeletePluginsCallback collect(target.engineId);
  manager->enumPlugins(&collect);
}

void SceneChangeApplier::endFullReload(const Target &target) {
  auto *coreRenderer = dynamic_cast<LumoPluginRenderer *>(target.core);
  // An end without its begin has nothing to begin again.
  if (!coreRenderer || !savedSequenceData) return;
  LumoSequenceData *sd = savedSequenceData;
  LumoFrameData *fd = savedFrameData;
  // Emptied before the restart, so a repeated end record returns early and a later begin record
  // can save anew.
  savedSequenceData = nullptr;
  savedFrameData = nullptr;
  coreRenderer->beginSequence(sd);
  coreRenderer->beginFrame(fd);
}

// The order matters: the ray server stops and the lights are cleared before plug-ins are deleted,
// and both come back only afterwards, so they are built from the final scene. Camera and settings
// follow last. core is not null here, since apply returns early without it.
void SceneChangeApplier::applyBatch(LumoScene *scene, PluginManager *manager, const Target &target) {
  LumoRenderer *core = target.core;
  auto *coreRenderer = dynamic_cast<LumoPluginRenderer *>(core);
  LumoSequenceData *sd = core->getSequenceData();
  DirectLightManager *lights = sd && sd->engineServices ? sd->engineServices->directLights : nullptr;
  if (geometryChanged && coreRenderer) coreRenderer->rayserverEnd();
  begunSet.clear();
  for (Plugin *p : createdPlugins) beginPlugin(p, core, 0);
  for (Plugin *p : changedPlugins) {
    // Created plug-ins were begun just above with their final parameters, so a restart would
    // repeat that work.
    if (createdSet.count(p)) continue;
    if (LumoPluginInterface *lp = lumoOf(p)) {
      lp->frameEnd(core);
      lp->frameBegin(core);
    }
  }
  if (lightsChanged) {
    std::printf("Clearing direct light manager\n");
    if (lights) {
      lights->lightsDone(core);
      lights->clear(core);
    }
  }
  for (Plugin *p : deletedPlugins) {
    // Ending comes first, because the plug-in can no longer be called once deletePlugin has run.
    if (LumoPluginInterface *lp = lumoOf(p)) {
      lp->frameEnd(core);
      lp->renderEnd(core);
    }
    scene->deletePlugin(p, 0);
  }
  if (geometryChanged) {
    std::printf("Recompiling geometry\n");
    if (coreRenderer) coreRenderer->rayserverStart();
  }
  if (lightsChanged) {
    std::printf("Rebuilding direct light manager\n");
    if (lights) {
      lights->rebuild(core);
      lights->lightsReady(core);
    }
  }
  if (cameraPlugin) {
    LumoPluginInterface *lp = lumoOf(cameraPlugin);
    if (lp && lp->getParameterList() && lp->getParameterList()->getParam("fov")) std::printf("Setting the FOV value\n");
    if (auto *view = static_cast<RenderViewExtension *>(cameraPlugin->newInterface(EXT_RENDER_VIEW))) {
      // Ends the camera that is current now. The setup may put another one into the sequence data,
      // and beginCamera then begins whichever is there.
      endCamera(sd, core);
      if (sd) view->setupSequenceData(sd);
      if (core->getFrameData()) view->setupFrameData(core->getFrameData());
      beginCamera(sd, core);
    }
  }
  // Null entries are skipped. Each settings plug-in present gets its own camera restart, so the
  // camera never runs while its data is being rewritten.
  for (Plugin *p : {dofSettingsPlugin, cameraSettingsPlugin}) {
    auto *settings = p ? static_cast<RenderSettingsInterface *>(p->newInterface(EXT_RENDER_SETTINGS)) : nullptr;
    if (!settings) continue;
    endCamera(sd, core);
    if (sd) settings->setupSequenceData(sd);
    if (core->getFrameData()) settings->setupFrameData(core->getFrameData());
    beginCamera(sd, core);
  }
  clear();
  std::printf("Total number of plugins is %u\n", unsigned(manager->enumPlugins(nullptr)));
}

// Leaves the saved sequence and frame data alone, as endFullReload still needs them to resume the
// render.
void SceneChangeApplier::clear() {
  applyPending = geometryChanged = lightsChanged = fullReload = false;
  cameraPlugin = dofSettingsPlugin = cameraSettingsPlugin = nullptr;
  createdPlugins.clear();
  createdSet.clear();
  changedPlugins.clear();
  changedSet.clear();
  deletedPlugins.clear();
}

} // namespace LUtils
