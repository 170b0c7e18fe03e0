// The core's per-render-thread record: the thread's context, traced through
// the renderer's virtual traceRay.
#pragma once

#include <memory>
#include <vector>

#include "lumo/plugin_renderer.h"

namespace LUtils {

class RenderThreadRecord final : public LumoThreadData, public LumoThreadContextSource {
public:
  LumoContext *getContext() override { return &context; }
  int trace(LumoContext &rc) override { return rc.renderer ? rc.renderer->traceRay(rc) : 0; }
  LumoThreadContextSource *getContextSource() override { return this; }
  // Shade contexts are kept for reuse; only this thread takes and releases them.
  LumoContext *newShadeContext() override {
    if (spare.empty()) {
      owned.push_back(std::make_unique<LumoContext>());
      spare.push_back(owned.back().get());
    }
    LumoContext *c = spare.back();
    spare.pop_back();
    c->init(this, context.renderer, context.sequenceData);
    return c;
  }
  void releaseShadeContext(LumoContext *c) override {
    for (const auto &o : owned)
      if (o.get() == c) {
        spare.push_back(c);
        return;
      }
  }
  LumoContext context;

private:
  std::vector<std::unique_ptr<LumoContext>> owned;
  std::vector<LumoContext *> spare;
};

} // namespace LUtils
