// Size of the buffer that progress messages, error records and debug traces
// are formatted into (with safeVsnprintf): at most 511 characters survive.
#pragma once

namespace LUtils {

constexpr int kMessageBufferSize = 512;

} // namespace LUtils
