// Range and finiteness checks of the values that enter plug-ins' members.
#include "core/src/params/value_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace LUtils {

// Whole numbers below 1e15 in size print without a point or exponent, 3.0 as "3"; 1e15 itself
// falls through to "%.9g" and prints as "1e+15". The size test before the float cast matters, as
// converting a double beyond float's range is undefined.
std::string numberText(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[40];
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
  }
  // A value that is a float (most parameters are) in the fewest digits that
  // give that float back: 1.55, not 1.54999995.
  if (std::fabs(v) <= double(std::numeric_limits<float>::max()) && double(float(v)) == v)
    for (int digits = 6; digits < 9; ++digits) {
      // For 1.55f six digits already give "1.55", which reads back as the same float. Nine digits
      // are always enough for a float, so the loop may leave that case to the last line.
      std::snprintf(text, sizeof text, "%.*g", digits, v);
      if (std::strtof(text, nullptr) == float(v)) return text;
    }
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

ValueVerdict checkNumber(double value, const ParamRange *range) {
  ValueVerdict v;
  // Must come before the range test: NaN fails every comparison, so under Clamp it would count as
  // not below and become the maximum.
  if (!std::isfinite(value)) {
    v.kind = ValueVerdict::Refused;
    v.why = numberText(value) + " is not a finite number";
    return v;
  }
  // Both bounds are inclusive. A kept verdict leaves used at 0, so the caller goes on with its own
  // value.
  if (!range || (value >= range->min && value <= range->max)) return v;
  const bool below = value < range->min;
  if (range->rule == RangeRule::Clamp) {
    v.kind = ValueVerdict::Clamped;
    // With a range of 0 to 1, the value 1.5 gives used = 1 and "1.5 is above its largest value,
    // 1".
    v.used = below ? range->min : range->max;
    v.why = numberText(value) + (below ? " is below its smallest value, " : " is above its largest value, ") +
            numberText(v.used);
    return v;
  }
  v.kind = ValueVerdict::Refused;
  v.why = numberText(value) + " is outside its range, " + numberText(range->min) + " to " + numberText(range->max);
  return v;
}

// Stops at the first bad component and names it by its index from 0. A count of 0 is kept.
ValueVerdict checkComponents(const float *values, int count) {
  ValueVerdict v;
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) {
      v.kind = ValueVerdict::Refused;
      v.why = "component " + std::to_string(i) + " is " + numberText(values[i]) + ", not a finite number";
      return v;
    }
  return v;
}

} // namespace LUtils
