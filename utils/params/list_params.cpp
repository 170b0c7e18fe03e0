// The plug-in reference list.
#include "utils/params/list_params.h"

namespace LUtils {

void DefPluginListParam::setCount(int n) {
  plugins_.setCount(n, true);
  outNames_.setCount(n, true);
  // Clears the kept entries as well as the new ones, so earlier references do not survive a change
  // of count.
  for (int i = 0; i < n; i++) {
    plugins_[i] = nullptr;
    outNames_[i] = nullptr;
  }
}

void DefPluginListParam::setPlugin(int index, PluginBase *plugin, const char *outName) {
  if (index < 0) return;
  if (index < plugins_.count()) {
    plugins_[index] = plugin;
    outNames_[index] = outName;
  } else {
    // With 2 entries, index 7 creates entry 2, so the caller's index may not be where the plug-in
    // ends up.
    addPlugin(plugin, outName);
  }
}

// Both tables grow together: getObject checks the index against plugins_ only and then reads
// outNames_ with it.
void DefPluginListParam::addPlugin(PluginBase *plugin, const char *outName) {
  plugins_.append(plugin);
  outNames_.append(outName);
}

void DefPluginListParam::reserve(int n) {
  plugins_.freeMem();
  outNames_.freeMem();
  plugins_.setCount(n, true);
  outNames_.setCount(n, true);
  // Dropping the count to 0 leaves the room just made for later addPlugin calls.
  plugins_.setCount(0);
  outNames_.setCount(0);
}

PluginBase *DefPluginListParam::getObject(int index, double, const char **outName) {
  if (index < 0 || index >= plugins_.count()) return nullptr;
  if (outName) *outName = outNames_[index];
  return plugins_[index];
}

PluginInterface *DefPluginListParam::newInterface(uint64_t id) {
  if (id == EXT_SETTABLE_PARAM) return static_cast<LumoSettableParamInterface *>(this);
  return PluginBase::newInterface(id);
}

// Unlike setPlugin, this does not append, and the entry keeps its out name.
void DefPluginListParam::setUserObject(PluginBase *plugin, int index, double) {
  if (index >= 0 && index < plugins_.count()) plugins_[index] = plugin;
}

} // namespace LUtils
