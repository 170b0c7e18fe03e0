// The record version word: minor in the high 16 bits, major in the low 16.
// Written with WriteUInt, so version 0.4 is stored as the bytes 00 00 04 00.
#pragma once

#include <cstdint>

namespace TmkLumoCore {

inline uint32_t MakeVersion(int major, int minor) {
  return (static_cast<uint32_t>(minor) << 16) | (static_cast<uint32_t>(major) & 0xFFFFu);
}
inline int VersionMajor(uint32_t word) { return static_cast<int>(word & 0xFFFFu); }
inline int VersionMinor(uint32_t word) { return static_cast<int>(word >> 16); }

} // namespace TmkLumoCore
