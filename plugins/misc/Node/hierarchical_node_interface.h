// LumoHierarchicalNodeInterface (EXT_LUMO_HIERARCHICAL_NODE): a scene node
// placed under parent transforms handed in by a caller, one render instance
// per call.
#pragma once

#include "lumo/interface_ids.h"
#include "utils/math/transform.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoRenderer;

// Called on the compile thread between the node's frameBegin and frameEnd.
// Instances live until releaseInstance or the node's frameEnd, after which
// indices start again at 0. The operations keep this order.
class LumoHierarchicalNodeInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_LUMO_HIERARCHICAL_NODE; }
  const char *getInterfaceName() override { return "EXT_LUMO_HIERARCHICAL_NODE"; }
  PluginBase *getPlugin() override { return nullptr; }
  // Compiles one more instance of the node under `count` parent transforms
  // sampled at `times` (a single parent takes the node's own samples). The
  // index of the instance, or -1 when the node makes none.
  virtual int buildInstance(LumoRenderer *renderer, int count, const Transform *parents, const double *times) = 0;
  // Clears and deletes the instance at `index`; other indices are ignored.
  virtual void releaseInstance(LumoRenderer *renderer, int index) = 0;
};

} // namespace LUtils
