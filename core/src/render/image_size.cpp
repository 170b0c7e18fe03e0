// The image size of a frame.
#include "core/src/render/image_size.h"

#include <algorithm>

#include "lumo/frame_data.h"
#include "lumo/interface_ids.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"

namespace LUtils {

namespace {
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
} // namespace

// Each axis falls back on its own, with no aspect ratio kept: a frame of 800 x 0 without output
// options becomes 800 x 480.
ImageSize resolveImageSize(LumoSequenceData &sd, LumoFrameData &fd) {
  if (fd.img_width <= 0 || fd.img_height <= 0) {
    auto *out = static_cast<SequenceDataOutputOptions *>(sd.newInterface(EXT_SDATA_OUTPUT_OPTIONS));
    // A null record or a width not above 0 in it both end at the default.
    if (fd.img_width <= 0) fd.img_width = out && out->width > 0 ? out->width : kDefaultWidth;
    if (fd.img_height <= 0) fd.img_height = out && out->height > 0 ? out->height : kDefaultHeight;
  }
  return frameImageSize(&fd);
}

ImageSize frameImageSize(const LumoFrameData *fd) {
  if (!fd) return {};
  // Clamps each axis separately, so -5 x 480 gives 0 x 480.
  return {std::max(0, fd->img_width), std::max(0, fd->img_height)};
}

} // namespace LUtils
