// Allocation on 128-byte boundaries, for records that threads write at the
// same time and that must not share a cache line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LUtils {

// A block of at least size bytes at a multiple of 128; null when memory runs
// out. The address that malloc returned is kept in the pointer-sized bytes
// just before the block. Free it with alignedFree only.
void *alignedAlloc(size_t size);
// Frees a block from alignedAlloc; null is allowed.
void alignedFree(void *p);

// Distance from a malloc result whose address is `residue` modulo 128 to the
// aligned block: 128 - residue, or 256 - residue when that leaves no room for
// the stored pointer.
inline size_t alignedOffset(uintptr_t residue) {
  size_t off = 128 - residue;
  return off >= sizeof(void *) ? off : 256 - residue;
}

} // namespace LUtils
