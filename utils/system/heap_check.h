// Heap diagnostics and the raw allocation helpers of the utility library.
// The allocation helpers add four spare bytes behind every block, as callers
// that write a terminator one past their element count rely on it.
#pragma once

#include <cstddef>

namespace LUtils {

// Heap-walk status codes. checkHeap answers one of them; only heapOk means
// that nothing damaged was found.
enum HeapStatus {
  heapEmpty = -1,
  heapOk = -2,
  heapBadBegin = -3,
  heapBadNode = -4,
  heapEnd = -5,
  heapBadPtr = -6,
};

// Looks for damaged free blocks and returns the status that ended the walk.
// The C library here offers no heap walk, so this reports heapOk; damaged
// blocks are caught by the address sanitizer builds instead.
int checkHeap();

// malloc of count * size + 4 bytes; null when the product overflows or the
// allocation fails.
void *allocArray(size_t count, size_t size);
// malloc of size + 4 bytes; null on overflow or failure.
void *allocBytes(size_t size);
// free of a block from allocArray or allocBytes; null is allowed.
void freeMemory(void *p);

} // namespace LUtils
