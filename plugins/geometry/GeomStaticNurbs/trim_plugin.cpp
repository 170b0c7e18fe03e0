// The frame time the trim plug-ins read their lists at.
#include "plugins/geometry/GeomStaticNurbs/trim_plugin.h"

#include "lumo/frame_data.h"
#include "lumo/renderer.h"

namespace LUtils {

double frameTimeOf(LumoRenderer *renderer) {
  LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
  return fd ? fd->t : 0.0;
}

} // namespace LUtils
