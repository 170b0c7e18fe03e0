// The output settings: the output-options record and the frame's sizes.
#include "plugins/settings/Settings/settings_output.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "lumo/frame_data.h"
#include "lumo/param_list_scope.h"
#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/settings/base/settings_messages.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

// Declares the output parameters and passes them on in two stages. setupSequenceData refreshes the
// fields at time 0, then writes the animation range and the output-options record, with
// writeFrames expanding the frames list last; setupFrameData later fills the sizes of a frame. The
// second stage does not refresh the fields, so it uses whatever they last held. The record's
// strings and frame array are heap blocks that are freed with delete[] when replaced.
void SettingsOutput::params(LumoSDK::Params<SettingsOutput> p) {
  using S = SettingsOutput;
  p.add("img_width", &S::img_width, 640, "Output image width", "displayName=(Image width)");
  p.add("img_height", &S::img_height, 480, "Output image height", "displayName=(Image height)");
  p.add("img_pixelAspect", &S::img_pixelAspect, 1.0f, "Output image pixel aspect", "displayName=(Pixel aspect)");
  p.add("img_file", &S::img_file, "",
        "Output image file - Note, if you are rendering to a tiled file format see img_rawFilePath",
        "displayName=(File name)");
  p.add("img_dir", &S::img_dir, "", "Output image dir", "displayName=(Dir name)");
  p.add("img_file_needFrameNumber", &S::img_file_needFrameNumber, false,
        "If true, the frame number is added to the image file name");
  p.add("img_separateAlpha", &S::img_separateAlpha, false,
        "If true, the alpha channel will be written to a separate file");
  p.add("img_rawFile", &S::img_rawFile, false,
        "If true, Lumo will render to a tiled file format (.lmimg or .exr). This is automatically turned on for "
        "file formats that only support tiled writing (like .lmimg)");
  p.add("lmimg_file", &S::lmimg_file, "", "Output file if you choose to render to a tiled format like lmimg or exr");
  p.add("img_rawFileVFB", &S::img_rawFileVFB, 1,
        "If writing to a tiled file format, specifies whether a memory VFB window should be displayed (0 - no "
        "memory VFB, 1 - full memory VFB, 2 - preview)");
  p.add("anim_start", &S::anim_start, 0.0, "Start of animation range", "displayName=(Start animation)");
  p.add("anim_end", &S::anim_end, 1.0, "End of animation range", "displayName=(End animation)");
  p.add("frame_start", &S::frame_start, 0, "The frame number at the start of the animation range",
        "displayName=(Frame start)");
  p.add("frames_per_second", &S::frames_per_second, 1.0f, "Number of frames per unit time",
        "displayName=(Frames per unit time)");
  // With the default empty list writeFrames counts no frames and leaves the record's own list
  // alone.
  p.add("frames", &S::frames, LumoSDK::emptyList(paramtype_int),
        "List of frames to be rendered. May contain intervals in the form of lists with start and end frame");
  p.add("rgn_left", &S::rgn_left, 0.0f, "Image output region left coord",
        "displayName=(Image output region left coord)");
  p.add("rgn_width", &S::rgn_width, 640.0f, "Image output region width", "displayName=(Image output region width)");
  p.add("rgn_top", &S::rgn_top, 0.0f, "Image output region top coord", "displayName=(Image output region top coord)");
  p.add("rgn_height", &S::rgn_height, 480.0f, "Image output region height", "displayName=(Image output region height)");
  // The image, the bitmap and both regions all default to one 640 by 480 frame, so these defaults
  // have to be changed together.
  p.add("bmp_width", &S::bmp_width, 640, "Output bitmap width", "displayName=(Bitmap width)");
  p.add("bmp_height", &S::bmp_height, 480, "Output bitmap height", "displayName=(Bitmap height)");
  p.add("r_left", &S::r_left, 0, "Bitmap output region left coord", "displayName=(Bitmap output region left coord)");
  p.add("r_width", &S::r_width, 640, "Bitmap output region width", "displayName=(Bitmap output region width)");
  p.add("r_top", &S::r_top, 0, "Bitmap output region top coord", "displayName=(Bitmap output region top coord)");
  p.add("r_height", &S::r_height, 480, "Bitmap output region height", "displayName=(Bitmap output region height)");
}

namespace {

// The record frees its strings with delete[], so copies are made with new[].
void replaceString(char *&field, const char *source) {
  // The old text goes before the new one is read, so source must not point into field.
  delete[] field;
  // Cleared at once, so the record never keeps a freed pointer, whether source is null or the
  // allocation below throws.
  field = nullptr;
  if (!source) return;
  // Includes the terminating zero: "a.exr" takes 6 bytes.
  const size_t n = std::strlen(source) + 1;
  field = new char[n];
  std::memcpy(field, source, n);
}

} // namespace

void SettingsOutput::setupSequenceData(LumoSequenceData *sdata) {
  // Comes before the null test, so the fields are refreshed even when there is no sequence data to
  // fill.
  if (paramList) paramList->cacheParams(0.0);
  if (!sdata) return;
  // The animation range is set before the record is requested, so it still reaches the sequence
  // when the record is unavailable.
  sdata->startTime = anim_start;
  sdata->endTime = anim_end;
  auto *opts = static_cast<SequenceDataOutputOptions *>(sdata->newInterface(EXT_SDATA_OUTPUT_OPTIONS));
  if (!opts) {
    settingsWarning(sdata, "[SettingsOutput] Cannot get EXT_SDATA_OUTPUT_OPTIONS interface.\n");
    return;
  }
  opts->width = img_width;
  opts->height = img_height;
  // One record field serves both kinds of output: with img_rawFile set it takes lmimg_file,
  // otherwise img_file.
  replaceString(opts->fileName, img_rawFile ? lmimg_file : img_file);
  replaceString(opts->filePath, img_dir);
  // Cleared first so that a bit left by an earlier setup cannot survive; the other flags are kept.
  opts->outputFlags &= ~outputFlag_frameNumber;
  if (img_file_needFrameNumber) opts->outputFlags |= outputFlag_frameNumber;
  opts->tiledFile = img_rawFile;
  opts->tiledFrameBufferMode = img_rawFileVFB;
  opts->firstFrame = frame_start;
  opts->framesPerSecond = frames_per_second;
  opts->pixelAspect = img_pixelAspect;
  // The flag is the negative of the setting: asking for separate alpha clears it, and not asking
  // sets it.
  if (img_separateAlpha) opts->outputFlags &= ~outputFlag_noSeparateAlpha;
  else opts->outputFlags |= outputFlag_noSeparateAlpha;
  writeFrames(opts, sdata);
}

void SettingsOutput::writeFrames(SequenceDataOutputOptions *opts, LumoSequenceData *sdata) {
  LumoPluginParameter *list = frames.get();
  const int n = list ? list->getCount(0.0) : 0;
  // Reads element i: a single frame (false) or the interval [a, b] (true).
  // Every openList is matched by a closeList, also for a single frame, so
  // lists that count their open levels stay balanced.
  auto element = [list](int i, int &a, int &b) {
    ParamListScope scope(list, i);
    a = b = 0;
    if (scope.getHandle() == 0) return false;
    // While the scope is open, indices 0 and 1 address the nested list, giving the interval's
    // start and end.
    a = list->getInt(0, 0.0);
    b = list->getInt(1, 0.0);
    return true;
  };
  // Counted in 64 bits: an interval such as [0, 2147483647] holds more
  // frames than an int, and a scene file may name any interval.
  int64_t total = 0;
  // First pass, counting only. It stops once the limit is passed, and since one interval adds at
  // most 2^32 frames, the 64-bit total cannot overflow.
  for (int i = 0; i < n && total <= maxListedFrames; i++) {
    int a, b;
    if (!element(i, a, b)) total += 1;
    else if (b >= a) total += int64_t(b) - a + 1;
  }
  // Reached by a missing or empty list and by one made only of reversed intervals.
  if (total <= 0) return;
  // A total over the limit and a failed allocation both end as null here and share the warning
  // below.
  int32_t *listed = total <= maxListedFrames ? new (std::nothrow) int32_t[size_t(total)] : nullptr;
  if (!listed) {
    settingsWarning(sdata, "[SettingsOutput] The frames list names more frames than can be rendered; it is ignored.\n");
    return;
  }
  int64_t k = 0;
  // Second pass, filling in list order without sorting or removing duplicates: 1, [5, 7], 10
  // becomes 1, 5, 6, 7, 10. The k < total tests keep the writes inside the array even if the list
  // reads differently this time.
  for (int i = 0; i < n; i++) {
    int a, b;
    if (!element(i, a, b)) {
      // element has closed its scope by now, so index i addresses the outer list again.
      if (k < total) listed[k++] = list->getInt(i, 0.0);
    } else {
      // The 64-bit counter can step past an end of 2147483647 and finish the loop, where an int
      // would overflow.
      for (int64_t f = a; f <= b && k < total; f++) listed[k++] = int32_t(f);
    }
  }
  // The old array is released only once the new one is complete, so the early returns above leave
  // the record intact.
  delete[] opts->frames;
  opts->frames = listed;
  opts->frameCount = int32_t(k);
}

// Overwrites the pixel aspect but treats the other fields as presets: an img_width of 1920 stays,
// while 0 becomes the setting's value. A caller therefore cannot ask for a region offset of 0 when
// the setting is nonzero.
void SettingsOutput::setupFrameData(LumoFrameData *fdata) {
  if (!fdata) return;
  fdata->devAspect = img_pixelAspect;
  // A NaN compares unequal to 0, so it is kept.
  auto fill = [](auto &field, auto value) {
    if (field == 0) field = value;
  };
  fill(fdata->img_width, img_width);
  fill(fdata->img_height, img_height);
  fill(fdata->bmp_width, bmp_width);
  fill(fdata->bmp_height, bmp_height);
  fill(fdata->rgn_left, rgn_left);
  fill(fdata->rgn_width, rgn_width);
  fill(fdata->rgn_top, rgn_top);
  fill(fdata->rgn_height, rgn_height);
  fill(fdata->r_left, r_left);
  fill(fdata->r_width, r_width);
  fill(fdata->r_top, r_top);
  fill(fdata->r_height, r_height);
}

} // namespace LUtils
