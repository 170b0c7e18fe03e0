// The core's per-render-thread record: the thread's context, traced through
// the renderer's virtual traceRay.
#pragma once

#include "core/include/lumo/plugin_renderer.h"

namespace LUtils {

class LumoPluginRenderer::ThreadRecord : public LumoThreadData {
public:
  LumoContext *getContext() override { return &context; }
  int trace(LumoContext &rc) override { return rc.renderer ? rc.renderer->traceRay(rc) : 0; }
  LumoContext context;
};

} // namespace LUtils
