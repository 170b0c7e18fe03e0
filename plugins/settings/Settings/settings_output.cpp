// The output settings: the output-options record and the frame's sizes.
#include "plugins/settings/Settings/settings_output.h"

#include <cstring>

#include "lumo/frame_data.h"
#include "lumo/param_list_scope.h"
#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/settings/base/settings_messages.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

SettingsOutputParams::SettingsOutputParams() {
  addParamInt("img_width", 640, -1, "Output image width", "displayName=(Image width)");
  addParamInt("img_height", 480, -1, "Output image height", "displayName=(Image height)");
  addParamFloat("img_pixelAspect", 1.0f, -1, "Output image pixel aspect", "displayName=(Pixel aspect)");
  addParamString("img_file", "", -1,
                 "Output image file - Note, if you are rendering to a tiled file format see img_rawFilePath",
                 "displayName=(File name)");
  addParamString("img_dir", "", -1, "Output image dir", "displayName=(Dir name)");
  addParamBool("img_file_needFrameNumber", 0, -1, "If true, the frame number is added to the image file name");
  addParamBool("img_separateAlpha", 0, -1, "If true, the alpha channel will be written to a separate file");
  addParamBool("img_rawFile", 0, -1,
               "If true, Lumo will render to a tiled file format (.lmimg or .exr). This is automatically turned "
               "on for file formats that only support tiled writing (like .lmimg)");
  addParamString("lmimg_file", "", -1, "Output file if you choose to render to a tiled format like lmimg or exr");
  addParamInt("img_rawFileVFB", 1, -1,
              "If writing to a tiled file format, specifies whether a memory VFB window should be displayed "
              "(0 - no memory VFB, 1 - full memory VFB, 2 - preview)");
  addParamDouble("anim_start", 0.0, -1, "Start of animation range", "displayName=(Start animation)");
  addParamDouble("anim_end", 1.0, -1, "End of animation range", "displayName=(End animation)");
  addParamInt("frame_start", 0, -1, "The frame number at the start of the animation range",
              "displayName=(Frame start)");
  addParamFloat("frames_per_second", 1.0f, -1, "Number of frames per unit time",
                "displayName=(Frames per unit time)");
  addParamInt("frames", 0, 0,
              "List of frames to be rendered. May contain intervals in the form of lists with start and end frame");
  addParamFloat("rgn_left", 0.0f, -1, "Image output region left coord",
                "displayName=(Image output region left coord)");
  addParamFloat("rgn_width", 640.0f, -1, "Image output region width", "displayName=(Image output region width)");
  addParamFloat("rgn_top", 0.0f, -1, "Image output region top coord", "displayName=(Image output region top coord)");
  addParamFloat("rgn_height", 480.0f, -1, "Image output region height",
                "displayName=(Image output region height)");
  addParamInt("bmp_width", 640, -1, "Output bitmap width", "displayName=(Bitmap width)");
  addParamInt("bmp_height", 480, -1, "Output bitmap height", "displayName=(Bitmap height)");
  addParamInt("r_left", 0, -1, "Bitmap output region left coord", "displayName=(Bitmap output region left coord)");
  addParamInt("r_width", 640, -1, "Bitmap output region width", "displayName=(Bitmap output region width)");
  addParamInt("r_top", 0, -1, "Bitmap output region top coord", "displayName=(Bitmap output region top coord)");
  addParamInt("r_height", 480, -1, "Bitmap output region height", "displayName=(Bitmap output region height)");
}

SettingsOutput::SettingsOutput(LumoPluginDesc *desc) : LumoRenderSettings(desc) {
  if (!paramList) return;
  LumoParameterList &l = *paramList;
  l.setParamCache("img_width", &img_width);
  l.setParamCache("img_height", &img_height);
  l.setParamCache("img_pixelAspect", &img_pixelAspect);
  l.setParamCache("img_file", &img_file);
  l.setParamCache("img_dir", &img_dir);
  l.setParamCache("img_file_needFrameNumber", &img_file_needFrameNumber);
  l.setParamCache("img_separateAlpha", &img_separateAlpha);
  l.setParamCache("img_rawFile", &img_rawFile);
  l.setParamCache("lmimg_file", &lmimg_file);
  l.setParamCache("img_rawFileVFB", &img_rawFileVFB);
  l.setParamCache("anim_start", &anim_start);
  l.setParamCache("anim_end", &anim_end);
  l.setParamCache("frame_start", &frame_start);
  l.setParamCache("frames_per_second", &frames_per_second);
  l.setParamCache("rgn_left", &rgn_left);
  l.setParamCache("rgn_width", &rgn_width);
  l.setParamCache("rgn_top", &rgn_top);
  l.setParamCache("rgn_height", &rgn_height);
  l.setParamCache("bmp_width", &bmp_width);
  l.setParamCache("bmp_height", &bmp_height);
  l.setParamCache("r_left", &r_left);
  l.setParamCache("r_width", &r_width);
  l.setParamCache("r_top", &r_top);
  l.setParamCache("r_height", &r_height);
}

namespace {

// The record frees its strings with delete[], so copies are made with new[].
void replaceString(char *&field, const char *source) {
  delete[] field;
  field = nullptr;
  if (!source) return;
  const size_t n = std::strlen(source) + 1;
  field = new char[n];
  std::memcpy(field, source, n);
}

} // namespace

void SettingsOutput::setupSequenceData(LumoSequenceData *sdata) {
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  sdata->startTime = anim_start;
  sdata->endTime = anim_end;
  auto *opts = static_cast<SequenceDataOutputOptions *>(sdata->newInterface(EXT_SDATA_OUTPUT_OPTIONS));
  if (!opts) {
    settingsWarning(sdata, "[SettingsOutput] Cannot get EXT_SDATA_OUTPUT_OPTIONS interface.\n");
    return;
  }
  opts->width = img_width;
  opts->height = img_height;
  replaceString(opts->fileName, img_rawFile ? lmimg_file : img_file);
  replaceString(opts->filePath, img_dir);
  opts->outputFlags &= ~outputFlag_frameNumber;
  if (img_file_needFrameNumber) opts->outputFlags |= outputFlag_frameNumber;
  opts->tiledFile = img_rawFile;
  opts->tiledFrameBufferMode = img_rawFileVFB;
  opts->firstFrame = frame_start;
  opts->framesPerSecond = frames_per_second;
  opts->pixelAspect = img_pixelAspect;
  if (img_separateAlpha) opts->outputFlags &= ~outputFlag_noSeparateAlpha;
  else opts->outputFlags |= outputFlag_noSeparateAlpha;
  writeFrames(opts);
}

void SettingsOutput::writeFrames(SequenceDataOutputOptions *opts) {
  LumoPluginParameter *frames = paramList ? paramList->getParam("frames") : nullptr;
  const int n = frames ? frames->getCount(0.0) : 0;
  // Reads element i: a single frame (false) or the interval [a, b] (true).
  // Every openList is matched by a closeList, also for a single frame, so
  // lists that count their open levels stay balanced.
  auto element = [frames](int i, int &a, int &b) {
    ParamListScope scope(frames, i);
    a = b = 0;
    if (scope.getHandle() == 0) return false;
    a = frames->getInt(0, 0.0);
    b = frames->getInt(1, 0.0);
    return true;
  };
  int total = 0;
  for (int i = 0; i < n; i++) {
    int a, b;
    if (!element(i, a, b)) total += 1;
    else if (b >= a) total += b - a + 1;
  }
  if (total <= 0) return;
  delete[] opts->frames;
  opts->frames = nullptr;
  opts->frameCount = total;
  opts->frames = new int32_t[size_t(total)];
  int k = 0;
  for (int i = 0; i < n; i++) {
    int a, b;
    if (!element(i, a, b)) opts->frames[k++] = frames->getInt(i, 0.0);
    else
      for (int f = a; f <= b; f++) opts->frames[k++] = f;
  }
}

void SettingsOutput::setupFrameData(LumoFrameData *fdata) {
  if (!fdata) return;
  fdata->devAspect = img_pixelAspect;
  auto fillInt = [this](int &field, int value, const char *name) {
    if (field == 0 && hasParam(name)) field = value;
  };
  // A NaN compares unequal to 0, so it is kept.
  auto fillFloat = [this](float &field, float value, const char *name) {
    if (field == 0.0f && hasParam(name)) field = value;
  };
  fillInt(fdata->img_width, img_width, "img_width");
  fillInt(fdata->img_height, img_height, "img_height");
  fillInt(fdata->bmp_width, bmp_width, "bmp_width");
  fillInt(fdata->bmp_height, bmp_height, "bmp_height");
  fillFloat(fdata->rgn_left, rgn_left, "rgn_left");
  fillFloat(fdata->rgn_width, rgn_width, "rgn_width");
  fillFloat(fdata->rgn_top, rgn_top, "rgn_top");
  fillFloat(fdata->rgn_height, rgn_height, "rgn_height");
  fillInt(fdata->r_left, r_left, "r_left");
  fillInt(fdata->r_width, r_width, "r_width");
  fillInt(fdata->r_top, r_top, "r_top");
  fillInt(fdata->r_height, r_height, "r_height");
}

} // namespace LUtils
