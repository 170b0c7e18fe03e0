// RecordBuilder: little-endian record bytes written field by field in a
// test, independently of the archive's writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"

class RecordBuilder {
public:
  RecordBuilder &Version(uint16_t major, uint16_t minor) { return U16(major).U16(minor); }
  RecordBuilder &U16(uint16_t v) { return Raw(&v, 2); }
  RecordBuilder &U32(uint32_t v) { return Raw(&v, 4); }
  RecordBuilder &I32(int32_t v) { return Raw(&v, 4); }
  RecordBuilder &F32(float v) { return Raw(&v, 4); }
  RecordBuilder &F64(double v) { return Raw(&v, 8); }
  RecordBuilder &Byte(unsigned char v) { return Raw(&v, 1); }
  RecordBuilder &Floats(std::initializer_list<float> values) {
    for (float v : values) F32(v);
    return *this;
  }
  RecordBuilder &Identity() { return Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}); }
  // A UTF-8 text with its 4-byte byte length.
  RecordBuilder &Utf8(const std::string &s) {
    U32(static_cast<uint32_t>(s.size()));
    return Raw(s.data(), s.size());
  }
  // A keyframed-transform record with the given (time, 12 floats) keys.
  RecordBuilder &AnimatedKeys(const std::vector<std::pair<double, std::vector<float>>> &keys) {
    Version(0, 1).U32(static_cast<uint32_t>(keys.size())).U32(8);
    for (const auto &k : keys) {
      F64(k.first);
      for (float f : k.second) F32(f);
    }
    return *this;
  }

  // Bytes written elsewhere (another record), as they are.
  RecordBuilder &Append(const std::vector<unsigned char> &bytes) { return Raw(bytes.data(), bytes.size()); }

  const std::vector<unsigned char> &Bytes() const { return bytes_; }
  TmkLumoCore::QuickArchive Archive(size_t drop = 0) const {
    return TmkLumoCore::QuickArchive(reinterpret_cast<const char *>(bytes_.data()),
                                     static_cast<unsigned>(bytes_.size() - drop));
  }

private:
  // x86-64 stores these types little-endian already.
  RecordBuilder &Raw(const void *p, size_t n) {
    const auto *c = static_cast<const unsigned char *>(p);
    bytes_.insert(bytes_.end(), c, c + n);
    return *this;
  }
  std::vector<unsigned char> bytes_;
};
