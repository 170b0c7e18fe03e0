// Texture read time of keyframed parameters from the shading context.
#include "lumo/shading/texture_read_time.h"

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

double textureReadTime(const LumoContext &rc) {
  LumoRenderer *renderer = rc.renderer;
  LumoFrameData *frame = renderer ? renderer->getFrameData() : nullptr;
  if (!frame) return 0.0;
  const double f = rc.rayTime;
  return (1.0 - f) * frame->frameStart + f * frame->frameEnd;
}

} // namespace LUtils
