// ManagedPlugin: a plug-in that a plug-in creates by type name through the
// scene's plug-in manager, made once per manager and made again only when the
// manager no longer holds it, so that repeated renders do not grow the
// manager. The manager owns the plug-in; this remembers it and, when the
// creator goes, deletes it: the parameters the creator hands it live in the
// creator, and a plug-in left behind would read them after they are gone.
#pragma once

#include "utils/plugin/enum_callbacks.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

// Used on the thread that drives the render (renderBegin and what it calls).
class ManagedPlugin {
public:
  ManagedPlugin() = default;
  ManagedPlugin(const ManagedPlugin &) = delete;
  ManagedPlugin &operator=(const ManagedPlugin &) = delete;
  ~ManagedPlugin() { release(); }

  // The plug-in of typeName for manager (creating it when needed), or null
  // without a manager or when the manager cannot make it.
  Plugin *get(PluginManager *manager, const char *typeName) {
    if (!manager) return nullptr;
    if (!plugin || owner != manager || !holds(manager, plugin)) {
      plugin = manager->newPlugin(typeName, nullptr, 0);
      owner = manager;
    }
    return plugin;
  }
  // The plug-in last made, or null.
  Plugin *current() const { return plugin; }
  // Deletes the plug-in made when its manager still holds it (a manager
  // clearing its scene deletes it with everything else).
  void release() {
    if (plugin && owner && holds(owner, plugin)) owner->deletePlugin(plugin);
    plugin = nullptr;
    owner = nullptr;
  }

private:
  // Whether the manager still has p: a scene cleared between renders
  // deletes what was made for it with everything else.
  static bool holds(PluginManager *manager, Plugin *p) {
    struct Find : EnumPluginCallback {
      int call(Plugin *q) override {
        found = found || q == wanted;
        return found ? 0 : 1;
      }
      Plugin *wanted = nullptr;
      bool found = false;
    } find;
    find.wanted = p;
    manager->enumPlugins(&find);
    return find.found;
  }

  Plugin *plugin = nullptr;
  PluginManager *owner = nullptr;
};

} // namespace LUtils
