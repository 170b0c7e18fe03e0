// Integer results with a defined value for every input: float to int
// conversion, and the products and powers of two that parameter values make.
#pragma once

#include <cmath>
#include <cstdint>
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

// a * b, or the nearest end of the type's range where it would overflow.
template <class T> inline T saturatingMul(T a, T b) {
  T product;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// a + b, or the nearest end of the type's range where it would overflow.
template <class T> inline T saturatingAdd(T a, T b) {
  T sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// v limited to [lo, hi] (lo <= hi).
template <class T> inline T clampedTo(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }

// 2^rate for a rate limited to [0, maxRate] (maxRate below the width of
// int64_t): a negative rate gives 1, where a shift by it or by the width or
// more would be undefined.
inline int64_t powerOfTwo(int rate, int maxRate) { return int64_t(1) << clampedTo(rate, 0, clampedTo(maxRate, 0, 62)); }

} // namespace LUtils
