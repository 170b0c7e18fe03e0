// LumoRenderer: the renderer object the core hands to every plug-in hook
// (renderBegin, frameBegin, ...), through which plug-ins reach the render's
// sequence data and the current frame's data.
#pragma once

#include "utils/plugin/plugin_base.h"

namespace LUtils {

class LumoSequenceData;
class LumoFrameData;

// Owned by the core. The records it hands out live for the sequence and the
// frame; plug-ins read them from any thread and write them only from the
// set-up hooks.
class LumoRenderer : public PluginBase {
public:
  virtual LumoSequenceData *getSequenceData() = 0;
  virtual LumoFrameData *getFrameData() = 0;
};

} // namespace LUtils
