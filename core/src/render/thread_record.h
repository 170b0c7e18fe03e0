// The core's per-render-thread record: the thread's context, traced through
// the renderer's virtual traceRay.
#pragma once

#include "lumo/context_pool.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

class RenderThreadRecord final : public LumoThreadData, public LumoThreadContextSource {
public:
  LumoContext *getContext() override { return &context; }
  int trace(LumoContext &rc) override { return rc.renderer ? rc.renderer->traceRay(rc) : 0; }
  LumoThreadContextSource *getContextSource() override { return this; }
  // Shade contexts are kept for reuse; only this thread takes and releases them.
  LumoContext *newShadeContext() override { return pool.take(this, context.renderer, context.sequenceData); }
  void releaseShadeContext(LumoContext *c) override { pool.giveBack(c); }
  LumoContext context;

private:
  LumoContextPool pool;
};

} // namespace LUtils
