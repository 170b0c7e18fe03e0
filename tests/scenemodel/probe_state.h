// The process state the scene model's probe commands share: the scene
// collection and the default sun. A command run in the probe server
// (tests/support/probe_server.h) must leave both as it found them.
#pragma once

#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/materials/scene_materials.h"
#include "tests/scenemodel/probe_hex.h"

namespace probestate {

inline std::string SharedRecords() {
  TmkLumoCore::QuickArchive a(1);
  TmkLumoCore::SceneMaterials::GetInstance()->Serialize(a);
  TmkLumoCore::DefaultSunLight->Serialize(a);
  return Written(a);
}

// The intact() of probeserver::Main: whether the shared records are still
// those of the program's start.
class Unchanged {
public:
  Unchanged() : start_(SharedRecords()) {}
  bool operator()() const { return SharedRecords() == start_; }

private:
  std::string start_;
};

} // namespace probestate
