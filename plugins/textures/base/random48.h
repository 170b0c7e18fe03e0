// Random48: the 48-bit generator of the placement jitter and the smoke
// pattern, a drand48-style step mixed with the bits of a sine.
#pragma once

#include <cstdint>

namespace LumoTextures {

// A value per step in [0, 1). Needs a correctly rounded double sine for
// arguments up to 2^47 (the system's libm; never build with fast-math).
class Random48 {
public:
  Random48() = default;
  explicit Random48(uint64_t seed) { start(seed); }
  // State = seed, then one step whose value is dropped.
  void start(uint64_t seed) {
    state = seed;
    step();
  }
  float next() { return step(); }
  uint64_t getState() const { return state; }

private:
  float step();
  uint64_t state = 0;
};

} // namespace LumoTextures
