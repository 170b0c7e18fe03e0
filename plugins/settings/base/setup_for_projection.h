// LumoSetupForProjectionInterface (EXT_LUMO_SETUP_FOR_PROJECTION): lets a
// projection mapping ask a camera plug-in for its camera description in
// records of its own, without touching the render's sequence and frame data.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoFrameData;
class LumoSequenceData;

// Called on the sequence thread by the projection's own set-up. The records
// belong to the caller; only the camera fields are written.
class LumoSetupForProjectionInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_LUMO_SETUP_FOR_PROJECTION; }
  const char *getInterfaceName() override { return "EXT_LUMO_SETUP_FOR_PROJECTION"; }
  virtual void setupSequence(LumoSequenceData *record) = 0;
  virtual void setupFrame(LumoFrameData *record) = 0;
};

} // namespace LUtils
