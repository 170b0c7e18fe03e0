// Float to int conversion with a defined result for every input.
#pragma once

#include <cmath>
#include <limits>

namespace LUtils {

// Truncates toward zero; values beyond the int range give its nearest end
// and NaN gives 0, where a plain cast would be undefined.
inline int saturatingInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

} // namespace LUtils
