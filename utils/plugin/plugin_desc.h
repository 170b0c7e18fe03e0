// PluginDesc: the descriptor of one plug-in type, a static object of its
// library that names the type and creates and deletes its instances.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_base.h"
#include "utils/plugin/plugin_host.h"

namespace LUtils {

class Plugin;

// Lives as long as its library is loaded. getPluginID and getName answer at
// any time, also before attach; instances return it from getPluginDesc.
// Virtual operations keep this order after PluginBase's.
class PluginDesc : public PluginBase {
public:
  // The type id, unique among loaded types.
  virtual uint64_t getPluginID() = 0;
  // A new instance, or null.
  virtual Plugin *newPlugin(PluginHost *host) = 0;
  // Deletes an instance this descriptor created.
  virtual void deletePlugin(Plugin *plugin) = 0;
  // Non-zero when instances answer that interface id.
  virtual int supportsInterface(uint64_t id) = 0;
  // The type name (UpperCamel), by which scenes create plug-ins.
  virtual const char *getName() = 0;
  // Called when the type becomes usable, and its counterpart; nothing here.
  virtual void attach(PluginHost *) {}
  virtual void detach(PluginHost *) {}
  // A legal notice the plug-in carries, or null.
  virtual const char *getNoticeText() { return nullptr; }
};

} // namespace LUtils
