// The engine renderer's settings operations.
#include "plugins/rtengine/RTEngine/rt_renderer.h"

namespace LUtils {

void RTRenderer::restartImage() { restartRequested.store(1, std::memory_order_release); }

void RTRenderer::setTraceDepth(int depth) { traceDepth = depth; }

} // namespace LUtils
