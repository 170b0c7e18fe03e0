// SettingsOutput: image size, output files, animation range, the frames to
// render and the output regions.
#pragma once

#include <cstdint>

#include "plugins/sdk/lib_desc.h"
#include "plugins/settings/base/render_settings.h"

namespace LUtils {

class SequenceDataOutputOptions;

class SettingsOutput : public LumoRenderSettings {
public:
  explicit SettingsOutput(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<SettingsOutput> p);

  void setupSequenceData(LumoSequenceData *sdata) override;
  // Fills only the size and region fields that still hold 0.
  void setupFrameData(LumoFrameData *fdata) override;

private:
  // The frames list: single frames and [start, end] intervals, in order. An
  // empty result keeps the record's list, and so does a list of more than
  // maxListedFrames frames (with a warning).
  void writeFrames(SequenceDataOutputOptions *opts, LumoSequenceData *sdata);

  // Some 150 hours at 30 frames a second, 64 MB of frame numbers.
  static constexpr int64_t maxListedFrames = int64_t(1) << 24;

  int img_width, img_height;
  float img_pixelAspect;
  char *img_file, *img_dir;
  int img_file_needFrameNumber, img_separateAlpha, img_rawFile;
  char *lmimg_file;
  int img_rawFileVFB;
  double anim_start, anim_end;
  int frame_start;
  float frames_per_second;
  LumoSDK::Param frames;
  float rgn_left, rgn_width, rgn_top, rgn_height;
  int bmp_width, bmp_height;
  int r_left, r_width, r_top, r_height;
};

struct SettingsOutputDesc : LumoSDK::TypeDesc<SettingsOutput> {
  SettingsOutputDesc() : TypeDesc("SettingsOutput", 2005052502, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

} // namespace LUtils
