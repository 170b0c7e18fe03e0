// Texture read time of keyframed parameters from the shading context.
#include "core/include/lumo/shading/texture_read_time.h"

#include "core/include/lumo/frame_data.h"
#include "core/include/lumo/lumo_context.h"
#include "core/include/lumo/plugin_renderer.h"

namespace LUtils {

double textureReadTime(const LumoContext &rc) {
  LumoRenderer *renderer = rc.renderer;
  LumoFrameData *frame = renderer ? renderer->getFrameData() : nullptr;
  if (!frame) return 0.0;
  const double f = rc.rayTime;
  return (1.0 - f) * frame->frameStart + f * frame->frameEnd;
}

} // namespace LUtils
