// Heap check and raw allocation helpers.
#include "utils/system/heap_check.h"

#include <cstdint>
#include <cstdlib>

namespace LUtils {

namespace {
// Wraps malloc so that each block is four bytes longer than asked, checking first that neither the
// product nor the padding wraps round to a small size; checkHeap always answers heapOk.
constexpr size_t kSpareBytes = 4;
}

int checkHeap() { return heapOk; }

void *allocArray(size_t count, size_t size) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes) || bytes > SIZE_MAX - kSpareBytes) return nullptr;
  return std::malloc(bytes + kSpareBytes);
}

void *allocBytes(size_t size) {
  if (size > SIZE_MAX - kSpareBytes) return nullptr;
  return std::malloc(size + kSpareBytes);
}

void freeMemory(void *p) { std::free(p); }

} // namespace LUtils
