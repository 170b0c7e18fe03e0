// Exact colour comparisons of the scene records (no tolerance).
#pragma once

#include "utils/math/color.h"

namespace TmkLumoCore {

inline bool ColorsEqual(const LUtils::Color &a, const LUtils::Color &b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool ColorsDiffer(const LUtils::Color &a, const LUtils::Color &b) { return !ColorsEqual(a, b); }

} // namespace TmkLumoCore
