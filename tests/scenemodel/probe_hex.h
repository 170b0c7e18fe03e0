// Hex text for the probes the Python tests drive: an archive's written bytes
// or any byte string as lower-case digit pairs, and back.
#pragma once

#include <string>

#include "scenemodel/archive/quick_archive.h"

inline std::string Written(const TmkLumoCore::QuickArchive &a) {
  std::string out;
  for (unsigned p = 0; p < a.WritePosition(); ++p) out.push_back((*a.BlockAt(p >> 12))[p & 0xFFF]);
  return out;
}

inline std::string Hex(const std::string &bytes) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string Hex(const TmkLumoCore::QuickArchive &a) { return Hex(Written(a)); }

inline std::string Unhex(const std::string &hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
