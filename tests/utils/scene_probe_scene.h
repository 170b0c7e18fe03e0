// A small plug-in scene on the "SceneProbe" fixture library: a target
// instance and a subject holding one parameter of each kind the scene XML
// writes, the target among them by reference.
#pragma once

#include <string>

#include "core/include/lumo/lumo_plugin.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/params/map_channel_param.h"
#include "utils/pluginmanager/advanced_plugin_manager.h"

namespace scene_probe {

using namespace LUtils;

// A parameter that reports an output texture type: it has no value form.
class OutputProbeParam : public LumoPluginParameter {
public:
  const char *getName() override { return "result"; }
  LumoParameterType getType(int, double) override { return paramtype_output_texture_float; }
};

// Loads lumo_SceneProbe.so from dir into the manager and builds the scene:
// "Target" (instance 1, no values) and "Subject" (instance 2). The
// parameters live as long as the scene.
struct Scene {
  DefIntParam count{"count", 3};
  DefRealParam scale{"scale", 0.5};
  DefVectorParam position{"position", Vector(1.0f, 2.0f, 3.0f)};
  DefColorParam tint{"tint", Color(0.25f, 0.5f, 1.0f)};
  DefTransformParam placement{"placement", Transform(Matrix(Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 2.0f, 0.0f),
                                                            Vector(0.0f, 0.0f, 0.5f)),
                                                     Vector(10.0f, -20.0f, 0.125f))};
  DefStringParam label{"label", "a&<>b"};
  DefPluginParam unsetLink{"unset_link", nullptr};
  DefPluginParam link{"link", nullptr};
  DefIntListParam ids{"ids"};
  DefPluginListParam links{"links"};
  MapChannelParam channels{"channels"};
  OutputProbeParam result;
  LumoPlugin *target = nullptr;
  LumoPlugin *subject = nullptr;

  bool build(AdvancedPluginManager &manager, const std::string &dir) {
    if (!manager.load_library((dir + "/lumo_SceneProbe.so").c_str())) return false;
    target = manager.new_plugin("SceneProbe", L"Target");
    subject = manager.new_plugin("SceneProbe", L"Subject");
    if (!target || !subject) return false;
    link.setUserObject(target, 0, 0.0);
    ids.setCount(2);
    *ids.item(0) = 4;
    *ids.item(1) = 5;
    links.addPlugin(target, "out_a");
    links.addPlugin(nullptr);
    links.addPlugin(target, "out_b");
    MapChannel ch;
    ch.idx = 7;
    ch.verts.append(Vector(0.5f, 0.25f, 0.0f));
    ch.faces.append(0);
    ch.faces.append(0);
    ch.faces.append(0);
    channels.addChannel(ch);
    LumoPluginParameter *all[] = {&count, &scale,     &position, &tint,  &placement, &label,
                                  &unsetLink, &link, &ids,      &links, &channels,  &result};
    for (LumoPluginParameter *p : all)
      if (!subject->setParameter(p)) return false;
    return true;
  }
};

} // namespace scene_probe
