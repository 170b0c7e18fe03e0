// LumoContextPool: the spare shading contexts of one render thread, kept for
// reuse by a LumoThreadContextSource (the core's render threads, engines
// that run threads of their own).
#pragma once

#include <memory>
#include <vector>

#include "lumo/lumo_context.h"

namespace LUtils {

// Only the owning thread takes and gives back; a context stays valid as long
// as the pool.
class LumoContextPool {
public:
  // A spare context (a new one when none is spare), bound to td, r and sd.
  LumoContext *take(LumoThreadData *td, LumoPluginRenderer *r, LumoSequenceData *sd) {
    LumoContext *c = takeAsLeft();
    c->init(td, r, sd);
    return c;
  }
  // A spare context as its last use left it, for a caller that sets it
  // whole (LumoContext::initSpawn): a clear would be done twice.
  LumoContext *takeAsLeft() {
    if (spare.empty()) {
      owned.push_back(std::make_unique<LumoContext>());
      spare.push_back(owned.back().get());
    }
    LumoContext *c = spare.back();
    spare.pop_back();
    return c;
  }
  // Contexts that are not the pool's are ignored.
  void giveBack(LumoContext *c) {
    for (const auto &o : owned)
      if (o.get() == c) {
        spare.push_back(c);
        return;
      }
  }

private:
  std::vector<std::unique_ptr<LumoContext>> owned;
  std::vector<LumoContext *> spare;
};

} // namespace LUtils
