// SettingsCamera (camera type and the fish-eye and cylinder values, also for
// projection mappings) and SettingsCameraDof (depth of field).
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"
#include "plugins/settings/base/setup_for_projection.h"

namespace LUtils {

// Camera types of the `type` parameter; projection mappings and camera
// samplers use the same numbers.
enum SettingsCameraType {
  cameraType_default = 0,
  cameraType_spherical = 1,
  cameraType_cylindricalPoint = 2,
  cameraType_cylindricalOrtho = 3,
  cameraType_box = 4,
  cameraType_fishEye = 5,
  cameraType_warpedSpherical = 6,
  cameraType_orthogonal = 7,
  cameraType_pinhole = 8,
};

struct SettingsCameraParams : LumoParameterListDesc {
  SettingsCameraParams();
};

// With dont_affect_settings on, the render hooks leave the render's records
// alone; the projection interface writes its caller's records regardless.
class SettingsCamera : public LumoRenderSettings, public LumoSetupForProjectionInterface {
public:
  explicit SettingsCamera(LumoPluginDesc *desc);
  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return LumoRenderSettings::getPlugin(); }

  void setupSequenceData(LumoSequenceData *sdata) override;
  void setupFrameData(LumoFrameData *fdata) override;
  void setupSequence(LumoSequenceData *record) override;
  void setupFrame(LumoFrameData *record) override;

private:
  void writeFrame(LumoFrameData *fdata);

  int type = 0;
  float height = 400.0f;
  float dist = 2.0f;
  float fov = 0.0f;
  int auto_fit = 1;
  float curve = 1.0f;
  int dont_affect_settings = 0;
};

struct SettingsCameraDesc
    : LumoSDK::TypeDesc<SettingsCamera, SettingsCameraParams> {
  SettingsCameraDesc() : TypeDesc("SettingsCamera", 2005092101, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

struct SettingsCameraDofParams : LumoParameterListDesc {
  SettingsCameraDofParams();
};

class SettingsCameraDof : public LumoRenderSettings {
public:
  explicit SettingsCameraDof(LumoPluginDesc *desc);
  void setupSequenceData(LumoSequenceData *sdata) override;
  void setupFrameData(LumoFrameData *fdata) override;

private:
  int on = 0;
  float aperture = 5.0f;
  float center_bias = 0.0f;
  float focal_dist = 200.0f;
  int sides_on = 0;
  int sides_num = 5;
  float rotation = 0.0f;
  float anisotropy = 0.0f;
  int subdivs = 8;
};

struct SettingsCameraDofDesc
    : LumoSDK::TypeDesc<SettingsCameraDof, SettingsCameraDofParams> {
  SettingsCameraDofDesc()
      : TypeDesc("SettingsCameraDof", 2005092117, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
