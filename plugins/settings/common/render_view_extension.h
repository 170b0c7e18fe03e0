// RenderViewExtension (id EXT_RENDER_VIEW, no name): the set-up interface of
// scene cameras; the core calls it as it calls the render-settings interface,
// and other plug-ins recognise camera views by it.
#pragma once

#include <cstdint>

#include "core/include/lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoFrameData;
class LumoSequenceData;

// Called on the sequence thread while no render thread runs.
class RenderViewExtension : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_RENDER_VIEW; }
  const char *getInterfaceName() override { return nullptr; }
  virtual void setupSequenceData(LumoSequenceData *sdata) = 0;
  virtual void setupFrameData(LumoFrameData *fdata) = 0;
};

} // namespace LUtils
