// Numeric constants shared by the whole system.
#pragma once

namespace LUtils {

// The float nearest to pi; degrees become radians as deg * pi() / 180.
inline constexpr float pi() { return 3.1415927f; }

} // namespace LUtils
