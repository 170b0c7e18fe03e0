// Fuzz harness: parameter values in the core's byte encoding, as the change
// stream carries them to a slave's scene. A value the scene takes is read
// back through every getter, encoded again and set again.
// Input: parameter byte (count, weight, tint, label, transform, or a name no
// type has), u32 type, then the value's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lumo/command_queue.h"
#include "lumo/lumo_plugin.h"
#include "tests/core/commands/change_fixtures.h"

using namespace LUtils;

namespace {

struct FuzzedScene {
  change_fixtures::SceneWorld world;
  uint64_t id = 0;
  FuzzedScene() {
    world.scene->setRecording(0);
    id = world.scene->createPlugin(change_fixtures::kNodeType, "fuzzed", 0)->getInstanceId();
  }
};

// Every getter of every element (sixteen at most), as a render would read.
void readWhole(LumoPluginParameter *p) {
  const int count = p->getCount(0.0);
  for (int i = 0; i < (count < 0 ? 1 : std::min(count, 16)); ++i) {
    p->getType(i, 0.0);
    p->getInt(i, 0.0);
    p->getFloat(i, 0.0);
    p->getDouble(i, 0.0);
    p->getBool(i, 0.0);
    p->getVector(i, 0.0);
    p->getColor(i, 0.0);
    p->getAColor(i, 0.0);
    p->getMatrix(i, 0.0);
    p->getTransform(i, 0.0);
    p->getString(i, 0.0);
    p->getObject(i, 0.0);
  }
  p->getIntList(0.0);
  p->getFloatList(0.0);
  p->getVectorList(0.0);
  p->getColorList(0.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzedScene fuzzed;
  if (size < 5) return 0;
  static const char *const names[] = {"count", "weight", "tint", "label", "transform", "no such parameter"};
  const char *name = names[data[0] % 6];
  const int type = int(uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24);
  LumoScene &scene = *fuzzed.world.scene;
  if (!scene.indirectParamValueChange(fuzzed.id, name, data + 5, uint32_t(size - 5), type)) return 0;
  Plugin *plugin = fuzzed.world.manager->findPlugin(fuzzed.id);
  auto *lumo = static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN));
  LumoPluginParameter *value = lumo->getParameter(name);
  if (!value) std::abort();
  readWhole(value);
  // A value the scene took encodes again and is taken again.
  std::string again;
  int againType = 0;
  if (encodeParamValue(value, again, &againType) &&
      !scene.indirectParamValueChange(fuzzed.id, name, again.data(), uint32_t(again.size()), againType))
    std::abort();
  return 0;
}
