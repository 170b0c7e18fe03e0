// SettingsUnitsInfo: the scene's scale and up direction.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

// Holds the scene's unit scales and up direction between parameter caching and the copy into the
// sequence's units record.
class SettingsUnitsInfo : public LumoRenderSettings {
public:
  explicit SettingsUnitsInfo(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsUnitsInfo> p);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  // Single precision here; setupSequenceData widens both scales to double.
  float meters_scale;
  float photometric_scale;
  Vector scene_upDir;
};

struct SettingsUnitsInfoDesc : LumoSDK::TypeDesc<SettingsUnitsInfo> {
  SettingsUnitsInfoDesc() : TypeDesc("SettingsUnitsInfo", 2007041202, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
