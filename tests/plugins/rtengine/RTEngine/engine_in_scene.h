// The engine's settings plug-in in a lit-plane scene: lumo_RTEngine loaded by
// the scene's plug-in manager and an RTEngine made there.
#pragma once

#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/lit_plane_scene.h"
#include "utils/params/def_params.h"

namespace rtengine_test {

// The scene's RTEngine with its window setting given; null when the library
// does not load or makes no plug-in.
inline LUtils::Plugin *newEngineIn(meshrender::LitPlaneScene &scene, int separateWindow) {
  const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_RTEngine.so";
  if (!scene.s.manager->loadLibrary(path.c_str(), &scene.s.host, nullptr)) return nullptr;
  LUtils::Plugin *engine = scene.s.manager->newPlugin("RTEngine", nullptr, 0);
  if (engine) scene.set(engine, new LUtils::DefIntParam("separate_window", separateWindow));
  return engine;
}

} // namespace rtengine_test
