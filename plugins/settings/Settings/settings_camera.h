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

// With dont_affect_settings on, the render hooks leave the render's records
// alone; the projection interface writes its caller's records regardless.
class SettingsCamera : public LumoRenderSettings, public LumoSetupForProjectionInterface {
public:
  explicit SettingsCamera(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsCamera> p);
  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return LumoRenderSettings::getPlugin(); }

  void setupSequenceData(LumoSequenceData *sdata) override;
  void setupFrameData(LumoFrameData *fdata) override;
  void setupSequence(LumoSequenceData *record) override;
  void setupFrame(LumoFrameData *record) override;

private:
  void writeFrame(LumoFrameData *fdata);

  int type;
  float height;
  float dist;
  float fov;
  int auto_fit;
  float curve;
  int dont_affect_settings;
};

struct SettingsCameraDesc : LumoSDK::TypeDesc<SettingsCamera> {
  SettingsCameraDesc() : TypeDesc("SettingsCamera", 2005092101, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

class SettingsCameraDof : public LumoRenderSettings {
public:
  explicit SettingsCameraDof(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsCameraDof> p);
  void setupSequenceData(LumoSequenceData *sdata) override;
  void setupFrameData(LumoFrameData *fdata) override;

private:
  int on;
  float aperture;
  float center_bias;
  float focal_dist;
  int sides_on;
  int sides_num;
  float rotation;
  float anisotropy;
  int subdivs;
};

struct SettingsCameraDofDesc : LumoSDK::TypeDesc<SettingsCameraDof> {
  SettingsCameraDofDesc() : TypeDesc("SettingsCameraDof", 2005092117, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
