// The number of render threads a plug-in sizes its per-thread state for.
#pragma once

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"

namespace LUtils {

// The sequence's thread count; 1 without a sequence or a count of its own.
inline int renderThreadCount(const LumoSequenceData *sd) { return sd && sd->threadCount > 0 ? sd->threadCount : 1; }
inline int renderThreadCount(LumoRenderer *renderer) {
  return renderThreadCount(renderer ? renderer->getSequenceData() : nullptr);
}

} // namespace LUtils
