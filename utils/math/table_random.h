// TableRandom: the small linear congruential generator behind the fixed
// tables of the renderer (noise gradients, tile colours, scatter tables,
// sample patterns), run explicitly so that every table is the same on every
// machine, C runtime and process.
#pragma once

#include <cstdint>

namespace LUtils {

// One generator per table build; not shared between threads.
class TableRandom {
public:
  explicit TableRandom(uint32_t seed = 1) : state(seed) {}
  void seed(uint32_t s) { state = s; }
  // A value in 0 .. 32767.
  int next() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  }
  uint32_t getState() const { return state; }

private:
  uint32_t state;
};

} // namespace LUtils
