// The engine's process-wide camera and timing values.
#include "plugins/rtengine/RTEngine/rt_engine_state.h"

namespace LUtils {

RTEngineState &RTEngineState::instance() {
  // Built on the first call; the language makes other threads arriving meanwhile wait until it is
  // complete.
  static RTEngineState state;
  return state;
}

RTCamera RTEngineState::camera() const {
  std::lock_guard<std::mutex> guard(cameraLock);
  return current;
}

void RTEngineState::setCamera(const RTCamera &camera) {
  std::lock_guard<std::mutex> guard(cameraLock);
  current = camera;
}

void RTEngineState::setRefreshInterval(uint32_t ms) {
  // A request below the minimum is raised to it: 5 is stored as 10, 250 stays 250.
  refreshIntervalMs.store(ms < kMinRefreshInterval ? kMinRefreshInterval : ms, std::memory_order_relaxed);
}

} // namespace LUtils
