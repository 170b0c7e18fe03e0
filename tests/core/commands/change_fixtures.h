// Fixtures for the command-queue tests: a manager with one plug-in type that
// has one parameter of each scalar kind, and a batch of edits recorded
// through a scene (create, parameter changes, delete, end of batch).
#pragma once

#include <memory>
#include <string>

#include "lumo/command_queue.h"
#include "lumo/lumo_scene.h"
#include "lumo/parameter_list_desc.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace change_fixtures {

using namespace LUtils;

constexpr uint64_t kNodeType = 0x77F30001;

struct SceneWorld {
  render_fixtures::HookLog log;
  LumoParameterListDesc params;
  std::unique_ptr<render_fixtures::LoggingDesc> desc;
  PluginManager *manager = newDefaultPluginManager();
  std::unique_ptr<LumoScene> scene;

  SceneWorld() {
    params.addParamInt("count", 1);
    params.addParamFloat("weight", 0.5f);
    params.addParamColor("tint", Color(0.0f, 0.0f, 0.0f));
    params.addParamString("label", "none");
    params.addParamTransform("transform", Transform(1));
    // Lists of the other element types, without defaults.
    params.addParam("directions", paramtype_vector, 0);
    params.addParam("targets", paramtype_object, 0);
    params.addParam("weights", paramtype_float, 0);
    desc.reset(new render_fixtures::LoggingDesc(kNodeType, "Node", &log, false, "", &params));
    manager->registerPluginDesc(desc.get(), nullptr);
    scene.reset(new LumoScene(manager, nullptr));
  }
  ~SceneWorld() {
    scene.reset();
    manager->deleteAll();
    deleteDefaultPluginManager(manager);
  }
};

// Sets a value through the scene from a parameter object, as an editor does.
inline int change(LumoScene &scene, uint64_t id, LumoPluginParameter &value) {
  std::string bytes;
  int type = 0;
  if (!encodeParamValue(&value, bytes, &type)) return 0;
  return scene.indirectParamValueChange(id, value.getName(), bytes.data(), uint32_t(bytes.size()), type);
}

// Two nodes created, three values changed, the second node deleted, the
// batch closed: kinds 2, 2, 3, 3, 3, 0, 8.
inline void recordBatch(SceneWorld &w) {
  Plugin *a = w.scene->createPlugin(kNodeType, "nodeA", 0);
  Plugin *b = w.scene->createPlugin(kNodeType, "nodeB", 0);
  DefIntParam count("count", 7);
  DefColorParam tint("tint", Color(0.25f, 0.5f, 2.0f));
  DefStringParam label("label", "hello world");
  change(*w.scene, a->getInstanceId(), count);
  change(*w.scene, a->getInstanceId(), tint);
  change(*w.scene, a->getInstanceId(), label);
  w.scene->deletePlugin(b, 0);
  w.scene->recordChange(kChangeEndOfBatch);
}

} // namespace change_fixtures
