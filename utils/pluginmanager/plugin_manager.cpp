// PluginManager::newPlugin and the manager's factory functions.
#include "utils/pluginmanager/plugin_manager.h"

#include "utils/pluginmanager/default_plugin_manager.h"

namespace LUtils {

// Resolves the name to a type id and leaves instance ids to newPluginByID. An unknown name returns
// before the counter moves.
Plugin *PluginManager::newPlugin(const char *typeName, PluginHost *host, uint64_t instanceID) {
  PluginDesc *desc = typeName ? findPluginDescByName(typeName) : nullptr;
  if (!desc) return nullptr;
  return newPluginByID(desc->getPluginID(), host, instanceID);
}

PluginManager *newDefaultPluginManager() { return new DefaultPluginManager(); }

void deleteDefaultPluginManager(PluginManager *manager) {
  // release is not part of PluginManager, so the cast requires a manager made by
  // newDefaultPluginManager.
  if (manager) static_cast<DefaultPluginManager *>(manager)->release();
}

} // namespace LUtils
