// PrimaryVisibilityInterface (EXT_PRIMARY_VISIBILITY): whether shading hits on
// a geometry source makes g-buffer entries.
#pragma once

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// Read by each render instance once, when it is created.
class PrimaryVisibilityInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_PRIMARY_VISIBILITY; }
  const char *getInterfaceName() override { return "EXT_PRIMARY_VISIBILITY"; }
  virtual int getPrimaryVisibility() = 0;
};

} // namespace LUtils
