// ThreadShadeContexts: one shading context for each render thread, for
// evaluating a light's texture on the worker threads of a presampling build.
#pragma once

#include <memory>
#include <vector>

#include "lumo/lumo_context.h"

namespace LUtils {
class LumoRenderer;
class LumoThreadContextSource;
} // namespace LUtils

namespace LumoTextures {

class ThreadShadeContexts {
public:
  // From the renderer's thread context sources where it has them, else of
  // its own.
  ThreadShadeContexts(LUtils::LumoRenderer *renderer, int threads);
  ~ThreadShadeContexts();
  ThreadShadeContexts(const ThreadShadeContexts &) = delete;
  ThreadShadeContexts &operator=(const ThreadShadeContexts &) = delete;

  // The context of a thread; null for an index outside the render's threads.
  LUtils::LumoContext *at(int thread) const;

private:
  struct Slot {
    LUtils::LumoThreadContextSource *source = nullptr;
    LUtils::LumoContext *context = nullptr;
    std::unique_ptr<LUtils::LumoContext> own;
  };
  std::vector<Slot> slots;
};

} // namespace LumoTextures
