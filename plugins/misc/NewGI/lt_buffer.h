// LTBuffer, the light-tracing buffer of one frame (per pixel the splatted
// light-path sum and the pixel's own eye samples), and SplatBuffer, a
// worker's batch of pending splats.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/math/math.h"
#include "utils/threads/locks.h"

namespace LUtils {
class LightInterface;
}

namespace LumoNewGI {

using LUtils::Color;

// Half the horizontal field of view the core's pinhole takes when a frame
// gives none.
inline constexpr float kUnsetHalfFov = 0.3926991f;

// Every access goes under the renderer's pixel lock.
class LTBuffer {
public:
  // fov: the horizontal field of view in radians.
  LTBuffer(int width, int height, float fov);

  // lightSum x (N / lightPathCount) + the mean of the eye samples.
  Color pixelColor(int64_t index) const;

  struct Eye {
    Color sum{0.0f};
    int count = 0;
  };
  int width, height;
  // W^2 x 2 pi / (2 tan(fov / 2))^2: the camera's importance of one square
  // pixel, W x H x 2 pi / (image-plane area at distance 1).
  double normalisation;
  uint64_t lightPathCount = 0;
  std::vector<Color> lightSum;
  std::vector<Eye> eye;
};

// On a worker's stack; flushes into the buffer under the lock.
class SplatBuffer {
public:
  static constexpr int capacity = 1000;

  SplatBuffer(LTBuffer *buffer, LUtils::SpinCriticalSection *lock) : buffer(buffer), lock(lock) {}
  void add(float x, float y, const Color &colour, float weight);
  // Splats outside the image are dropped.
  void flush();
  int pending() const { return count; }

  LUtils::LightInterface *light = nullptr;

private:
  struct Splat {
    float x, y;
    Color colour;
    float weight;
  };
  LTBuffer *buffer;
  LUtils::SpinCriticalSection *lock;
  int count = 0;
  Splat splats[capacity];
};

} // namespace LumoNewGI
