// Float-to-integer conversions that are defined for every input: the
// patterns index cells and periods by coordinates a scene can make huge.
#pragma once

#include <cmath>
#include <cstdint>

namespace LumoTextures {

// x rounded by round (std::floor, std::trunc) as a 64-bit integer, held
// within ±9e18; NaN gives 0.
inline int64_t clampedInt64(double x) {
  if (!(x == x)) return 0;
  if (x < -9.0e18) return int64_t(-9.0e18);
  if (x > 9.0e18) return int64_t(9.0e18);
  return int64_t(x);
}
inline int64_t floorToInt64(double x) { return clampedInt64(std::floor(x)); }
inline int64_t truncToInt64(double x) { return clampedInt64(std::trunc(x)); }

} // namespace LumoTextures
