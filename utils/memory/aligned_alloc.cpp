// alignedAlloc and alignedFree over malloc.
#include "utils/memory/aligned_alloc.h"

#include <cstdlib>
#include <cstring>

namespace LUtils {

// Over-allocates by 256 bytes, moves up to a multiple of 128 and stores malloc's pointer just
// below the block, where alignedFree reads it back to free the whole allocation.
void *alignedAlloc(size_t size) {
  if (size > SIZE_MAX - 256) return nullptr;
  char *m = static_cast<char *>(malloc(size + 256));
  if (!m) return nullptr;
  char *p = m + alignedOffset(reinterpret_cast<uintptr_t>(m) % 128);
  memcpy(p - sizeof(void *), &m, sizeof(void *));
  return p;
}

void alignedFree(void *p) {
  if (!p) return;
  void *m;
  memcpy(&m, static_cast<char *>(p) - sizeof(void *), sizeof(void *));
  free(m);
}

} // namespace LUtils
