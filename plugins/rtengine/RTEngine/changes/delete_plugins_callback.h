// DeletePluginsCallback: gathers the scene's plug-ins other than the engine's
// own when a full reload begins. The reload's records create the scene again
// explicitly, so the gathered plug-ins are only looked at, never deleted here:
// deleting them would take the plug-ins that the running sequence still
// holds.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"

namespace LUtils {

class DeletePluginsCallback : public EnumPluginCallback {
public:
  explicit DeletePluginsCallback(uint64_t engineId) : engineId(engineId) {
    plugins.reserve(kGrowth);
  }
  int call(Plugin *plugin) override {
    if (!plugin || plugin->getInstanceId() == engineId) return 1;
    if (plugins.size() == plugins.capacity()) plugins.reserve(plugins.size() + kGrowth);
    plugins.push_back(plugin);
    return 1;
  }

  std::vector<Plugin *> plugins;

private:
  static constexpr size_t kGrowth = 100;
  uint64_t engineId;
};

} // namespace LUtils
