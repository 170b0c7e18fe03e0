// SettingsOutput: image size, output files, animation range, the frames to
// render and the output regions.
#pragma once

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

class LumoPluginParameter;
class SequenceDataOutputOptions;

struct SettingsOutputParams : LumoParameterListDesc {
  SettingsOutputParams();
};

class SettingsOutput : public LumoRenderSettings {
public:
  explicit SettingsOutput(LumoPluginDesc *desc);
  void setupSequenceData(LumoSequenceData *sdata) override;
  // Fills only the size and region fields that still hold 0.
  void setupFrameData(LumoFrameData *fdata) override;

private:
  // The frames list: single frames and [start, end] intervals, in order. An
  // empty result keeps the record's list.
  void writeFrames(SequenceDataOutputOptions *opts);

  int img_width = 640, img_height = 480;
  float img_pixelAspect = 1.0f;
  char *img_file = nullptr, *img_dir = nullptr;
  int img_file_needFrameNumber = 0, img_separateAlpha = 0, img_rawFile = 0;
  char *lmimg_file = nullptr;
  int img_rawFileVFB = 1;
  double anim_start = 0.0, anim_end = 1.0;
  int frame_start = 0;
  float frames_per_second = 1.0f;
  float rgn_left = 0.0f, rgn_width = 640.0f, rgn_top = 0.0f, rgn_height = 480.0f;
  int bmp_width = 640, bmp_height = 480;
  int r_left = 0, r_width = 640, r_top = 0, r_height = 480;
};

struct SettingsOutputDesc : LumoSDK::TypeDesc<SettingsOutput, SettingsOutputParams> {
  SettingsOutputDesc() : TypeDesc("SettingsOutput", 2005052502, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
