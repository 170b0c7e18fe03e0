// What tests read of a BRDFSimbiont plug-in through the private interface id
// simbiontProbeId: the frame's kit instance, its load status and how many
// tweak slots evaluation looks at. No type lists the id among its supported
// interfaces.
#pragma once

#include <cstdint>

#include "utils/plugin/plugin_interface.h"

namespace dte {
class DTE_Instance;
}

namespace Simbiont {

constexpr uint64_t simbiontProbeId = 0x77A23D3F;

class SimbiontProbe : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return simbiontProbeId; }
  virtual const dte::DTE_Instance *instance() const = 0;
  virtual int loadStatus() const = 0;
  virtual int tweakCount() const = 0;
};

} // namespace Simbiont
