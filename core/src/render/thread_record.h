// The core's per-render-thread record: the thread's context, traced through
// the renderer's virtual traceRay.
#pragma once

#include "lumo/context_pool.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

// Each on cache lines of its own: a render thread writes its context for
// every sample and shading step, and records made one after another would
// otherwise share the lines where one ends and the next begins.
class alignas(64) RenderThreadRecord final : public LumoThreadData, public LumoThreadContextSource {
public:
  LumoContext *getContext() override { return &context; }
  int trace(LumoContext &rc) override { return rc.renderer ? rc.renderer->traceRay(rc) : 0; }
  LumoThreadContextSource *getContextSource() override { return this; }
  // Shade contexts are kept for reuse; only this thread takes and releases them.
  LumoContext *newShadeContext() override { return pool.take(this, context.renderer, context.sequenceData); }
  void releaseShadeContext(LumoContext *c) override { pool.giveBack(c); }
  LumoContext *newSpawnContext() override { return pool.takeAsLeft(); }
  LumoContext context;

private:
  LumoContextPool pool;
};

} // namespace LUtils
