// ThreadShadeContexts: taken from and given back to the thread sources.
#include "plugins/lights/arealight/thread_contexts.h"

#include "lumo/geometry/render_services.h"

namespace LumoTextures {

// Gives each thread index its own shading context, borrowed from the renderer's source or owned by
// the slot, and hands the borrowed ones back on destruction. A thread count of zero or less still
// makes one slot.
ThreadShadeContexts::ThreadShadeContexts(LUtils::LumoRenderer *renderer, int threads)
    : slots(size_t(threads > 0 ? threads : 1)) {
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot &s = slots[i];
    s.source = renderer ? LUtils::getThreadContextSource(renderer, int(i)) : nullptr;
    s.context = s.source ? s.source->newShadeContext() : nullptr;
    if (!s.context) {
      // A null source marks the context as the slot's own, so the destructor leaves it to the
      // unique_ptr.
      s.source = nullptr;
      s.own = std::make_unique<LUtils::LumoContext>();
      s.context = s.own.get();
    }
  }
}

ThreadShadeContexts::~ThreadShadeContexts() {
  for (Slot &s : slots)
    if (s.source) s.source->releaseShadeContext(s.context);
}

LUtils::LumoContext *ThreadShadeContexts::at(int thread) const {
  if (thread < 0 || size_t(thread) >= slots.size()) return nullptr;
  return slots[size_t(thread)].context;
}

} // namespace LumoTextures
