// SettingsUnitsInfo: the scene's scale and up direction.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

struct SettingsUnitsInfoParams : LumoParameterListDesc {
  SettingsUnitsInfoParams();
};

class SettingsUnitsInfo : public LumoRenderSettings {
public:
  explicit SettingsUnitsInfo(LumoPluginDesc *desc);
  void setupSequenceData(LumoSequenceData *sdata) override;

private:
  float meters_scale = 1.0f;
  float photometric_scale = 0.001f;
  Vector scene_upDir = Vector(0.0f, 0.0f, 1.0f);
};

struct SettingsUnitsInfoDesc : LumoSDK::TypeDesc<SettingsUnitsInfo, SettingsUnitsInfoParams> {
  SettingsUnitsInfoDesc()
      : TypeDesc("SettingsUnitsInfo", 2007041202, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
