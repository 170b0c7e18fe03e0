// The floats std::uniform_real_distribution<float> draws from a 32-bit
// Mersenne Twister, for tests that draw millions: the standard library's
// canonical draw works out two long-double logarithms on every call, a fifth
// of a sampling test's time, to find that one word of the generator makes a
// float. The value is the distribution's bit for bit (one word over 2^32,
// kept below one, scaled to the range), so the draws, and so every scene,
// ray and sample a test makes from them, stay as they were.
#pragma once

#include <cmath>
#include <random>

namespace LumoTest {

inline float uniformFloat(std::mt19937 &g, float lo, float hi) {
  float canonical = float(g()) / 4294967296.0f;
  if (canonical >= 1.0f) canonical = std::nextafter(1.0f, 0.0f);
  return canonical * (hi - lo) + lo;
}

// In place of std::uniform_real_distribution<float>(lo, hi).
class UniformFloat {
public:
  UniformFloat(float lo, float hi) : lo_(lo), hi_(hi) {}
  float operator()(std::mt19937 &g) const { return uniformFloat(g, lo_, hi_); }

private:
  float lo_, hi_;
};

} // namespace LumoTest
