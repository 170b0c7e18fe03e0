// Integer levels of linear values: floor(clamp(v, 0, 1) * 2^bits), at most
// 2^bits - 1, so that 0.5 is 128 in 8 bits; NaN is 0.
#pragma once

#include <cstdint>

namespace LUtils {

inline uint8_t quantize8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v > 1.0f) v = 1.0f;
  const int q = int(v * 256.0f);
  return uint8_t(q > 255 ? 255 : q);
}

inline uint16_t quantize16(float v) {
  if (!(v > 0.0f)) return 0;
  if (v > 1.0f) v = 1.0f;
  const int32_t q = int32_t(double(v) * 65536.0);
  return uint16_t(q > 65535 ? 65535 : q);
}

} // namespace LUtils
