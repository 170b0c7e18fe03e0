// TexPresampler: the once-per-render build under the presampler's lock.
#include "plugins/lights/arealight/tex_presampler.h"

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/sdk/render_threads.h"

namespace LumoTextures {

// Builds the importance map and its average under a lock, then sets the colour from the average;
// once the built flag is up, calls skip the lock until restart or clear lowers it.
void TexPresampler::build(LUtils::LumoRenderer *renderer, Color &color, TexSampler &sampler, float scale) {
  if (!use) texture = nullptr;
  if (!isBuilt()) {
    LUtils::CriticalSectionLocker hold(&lock);
    // Tested again because another thread may have finished the build while this one waited.
    if (!isBuilt()) {
      LUtils::LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
      const int threads = LUtils::renderThreadCount(sd);
      average = map.build(sampler, resolution, resolution, adaptivity, sd ? sd->threadManager : nullptr, threads);
      // Stored last, with release order, so whoever sees the flag also sees the finished map and
      // average.
      built.store(1, std::memory_order_release);
    }
  }
  if (texture) color = Color(scale * average, scale * average, scale * average);
}

void TexPresampler::clear() {
  LUtils::CriticalSectionLocker hold(&lock);
  map.clear();
  average = 0.0f;
  built.store(0, std::memory_order_release);
}

} // namespace LumoTextures
