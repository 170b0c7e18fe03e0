// PluginLibDesc: the descriptor of one plug-in library, the static object its
// exported getLibDesc() returns; it lists the library's plug-in descriptors.
#pragma once

#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

// Virtual operations keep this order after PluginBase's.
class PluginLibDesc : public PluginBase {
public:
  // The library name and a one-line description; either may be null.
  virtual const char *getName() = 0;
  virtual const char *getDescription() = 0;
  // Calls cb once per descriptor in the library's order, stopping after the
  // first call that returns 0.
  virtual int enumPluginDescs(EnumPluginDescCallback *cb) = 0;
};

// What every plug-in library exports, by this name.
using GetLibDescFunc = PluginLibDesc *(*)();

} // namespace LUtils
