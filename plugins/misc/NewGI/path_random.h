// PathRandom: the per-worker generator of the GI renderer's jitter,
// transparency and layer choices: a 48-bit linear congruential state stirred
// by the sine of each product.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace LumoNewGI {

class PathRandom {
public:
  void seed(int32_t s) { step(uint64_t(int64_t(s))); }
  // A number in [0, 1).
  float next() {
    step(state);
    return float(double(state >> 18) * (1.0 / 1073741824.0));
  }

  uint64_t state = 0; // 48 bits
  double last = 0.0;

private:
  // Unsigned products wrap where signed ones would be undefined; the shift
  // of the signed value is arithmetic.
  void step(uint64_t v) {
    const uint64_t x = v * 0x5DEECE66Dull + 11u;
    last = std::sin(double(int64_t(x) >> 16));
    uint64_t bits;
    std::memcpy(&bits, &last, sizeof bits);
    state = (x + (bits >> 32)) & ((uint64_t(1) << 48) - 1);
  }
};

} // namespace LumoNewGI
