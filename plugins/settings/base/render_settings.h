// LumoRenderSettings: the base of every render-settings plug-in, a LumoPlugin
// whose RenderSettingsInterface part copies its parameters into the core's
// sequence and frame data when a render is set up.
#pragma once

#include <cstdint>

#include "lumo/lumo_plugin.h"
#include "lumo/render_interfaces.h"

namespace LUtils {

// Built by its descriptor's newPlugin; the core calls setupSequenceData and
// setupFrameData on the sequence thread while no render thread runs. Both
// interface parts belong to the object and are never freed on their own.
// Concrete types declare their parameters in one table (LumoSDK::Params) and,
// by convention, cache at time 0 first in setupSequenceData.
class LumoRenderSettings : public LumoPlugin, public RenderSettingsInterface {
public:
  explicit LumoRenderSettings(LumoPluginDesc *desc) : LumoPlugin(desc) {}

  // EXT_RENDER_SETTINGS (high half 0) gives the settings part, EXT_LUMO_PLUGIN
  // the plug-in part; any other id the registered-interface list.
  PluginInterface *newInterface(uint64_t id) override;
  void deleteInterface(PluginInterface *) override {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
};

} // namespace LUtils
