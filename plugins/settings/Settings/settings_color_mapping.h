// SettingsColorMapping: how rendered colours are mapped to the output (type,
// gamma, clamping) and the frame's dark and bright multipliers.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

class SettingsColorMapping : public LumoRenderSettings {
public:
  explicit SettingsColorMapping(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsColorMapping> p);
  // Everything but the two multipliers.
  void setupSequenceData(LumoSequenceData *sdata) override;
  // The multipliers, cached at time 0 like the rest (not at the frame's
  // time), so that every frame of a sequence maps alike.
  void setupFrameData(LumoFrameData *fdata) override;

private:
  int type;
  int affect_background;
  float dark_mult, bright_mult;
  float gamma;
  int subpixel_mapping;
  int clamp_output;
  float clamp_level;
  int adaptation_only;
  int linearWorkflow;
};

struct SettingsColorMappingDesc : LumoSDK::TypeDesc<SettingsColorMapping> {
  SettingsColorMappingDesc() : TypeDesc("SettingsColorMapping", 2006031300, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
