// SettingsRenderChannels: the frame-buffer channels a render keeps, asked for
// by name.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

class SequenceDataOutputChannels;

// Appends the shared callbacks of the listed channels to the sequence's
// output channels ("RGB color", "Alpha", "ZDepth" first, then the others in
// case-insensitive order, each once; unknown names are skipped) and empties
// that list again at render end. Every instance appends the same callback
// objects, so the Z-depth range of the last set-up is the one in force.
class SettingsRenderChannels : public LumoRenderSettings {
public:
  explicit SettingsRenderChannels(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsRenderChannels> p);
  void setupSequenceData(LumoSequenceData *sdata) override;
  void renderEnd(LumoRenderer *) override;

private:
  LumoSDK::Param channel_names;
  float zdepth_black;
  float zdepth_white;
  int zdepth_clamp;
  SequenceDataOutputChannels *outputs = nullptr;
};

struct SettingsRenderChannelsDesc : LumoSDK::TypeDesc<SettingsRenderChannels> {
  SettingsRenderChannelsDesc()
      : TypeDesc("SettingsRenderChannels", 200909121303ULL, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
