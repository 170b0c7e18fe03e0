// Hilbert-curve point lists over square grids whose side is a power of two,
// kept in a process-wide cache by grid size, so that the image buffer can
// visit pixels and tiles in an order where consecutive samples stay close.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace LUtils {

struct HilbertPoint {
  int16_t x = 0, y = 0;
};

// The cache's calls do not lock: callers hold hilbertCacheLock() while they
// get a list, use it and erase it (the engines of one process, a client and
// its slave say, set up their image buffers at the same time).
// The curve for `size` starts at (0, 0), ends at (2^k - 1, 0) and steps to a
// neighbouring cell each time, k the smallest order with 2^k >= size (0 for
// sizes 0 and 1). Sides beyond 8192 get an empty list.
const std::vector<HilbertPoint> &hilbertPoints(uint32_t size);
// Drops the cached list of that size (each setup builds its curves afresh).
void eraseHilbertPoints(uint32_t size);
// Whether a list of that size is cached.
bool hilbertPointsCached(uint32_t size);
std::mutex &hilbertCacheLock();

} // namespace LUtils
