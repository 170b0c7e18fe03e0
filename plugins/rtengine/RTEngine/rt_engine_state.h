// The engine's process-wide state: the preview camera that every work order
// carries and the timing values of the render threads and the refresh loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "utils/math/vector.h"

namespace LUtils {

// A camera of the preview: position, the point looked at and the up vector,
// in scene units.
struct RTCamera {
  Vector eye{0.0f, -500.0f, 30.0f};
  Vector target{0.0f, 0.0f, 0.0f};
  Vector up{0.0f, 1.0f, 0.0f};
};

// One per process, shared by every engine of the process. The image run sets
// the camera before its threads start; during the run the window's handlers
// (the GUI thread) change it while render threads, the render-data hub and
// the refresh loop read it. The three vectors are read and written as one
// unit under a lock, so a work order always carries a camera that was set at
// some moment; the timing values are atomics (milliseconds).
class RTEngineState {
public:
  static RTEngineState &instance();

  RTCamera camera() const;
  void setCamera(const RTCamera &camera);

  // The pause of a render thread that has nothing to do, and after every key
  // or mouse event of the window.
  int pollDelay() const { return pollDelayMs.load(std::memory_order_relaxed); }
  // The period of the image buffer's refresh loop; never below 10.
  uint32_t refreshInterval() const { return refreshIntervalMs.load(std::memory_order_relaxed); }
  void setRefreshInterval(uint32_t ms);
  // The step factor of the window's movement keys.
  float moveSpeed() const { return moveSpeedFactor.load(std::memory_order_relaxed); }
  void setMoveSpeed(float factor) { moveSpeedFactor.store(factor, std::memory_order_relaxed); }

  static constexpr uint32_t kMinRefreshInterval = 10;

private:
  RTEngineState() = default;

  mutable std::mutex cameraLock;
  RTCamera current;
  std::atomic<int> pollDelayMs{33};
  std::atomic<uint32_t> refreshIntervalMs{100};
  std::atomic<float> moveSpeedFactor{1.0f};
};

} // namespace LUtils
