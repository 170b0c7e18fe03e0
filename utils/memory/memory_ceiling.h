// The most memory this process could have, for refusing at once a request
// that can never be met (a huge image, a hostile size) instead of trying it.
#pragma once

#include <cstdint>

namespace LUtils {

// Physical memory, or the address-space limit when that is lower; 0 when
// neither is known. Any thread.
uint64_t memoryCeiling();

} // namespace LUtils
