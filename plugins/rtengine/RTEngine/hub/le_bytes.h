// Little-endian reads and writes of fixed-width values at a byte address, for
// the engine's wire records (work orders, sample bundles, change streams).
#pragma once

#include <cstdint>
#include <cstring>

namespace LUtils {

inline void putLE32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putLE64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putLEFloat(unsigned char *p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  putLE32(p, bits);
}
inline uint32_t getLE32(const unsigned char *p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline uint64_t getLE64(const unsigned char *p) { return uint64_t(getLE32(p)) | uint64_t(getLE32(p + 4)) << 32; }
inline float getLEFloat(const unsigned char *p) {
  const uint32_t bits = getLE32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

} // namespace LUtils
