// The allocation operators every plug-in library carries: straight to the C
// heap, and on failure a heap report on the debug output and a thrown C string.
#pragma once

#include <cstddef>

namespace LumoSDK {

// Reports the state of the heap: the heap-status code of the check, where
// LUtils::heapOk means sound. The default hook asks LUtils::checkHeap.
using HeapCheckHook = int (*)();
// Replaces the hook (null: the default) and returns the previous one. For
// tests; not for use while other threads allocate.
HeapCheckHook setHeapCheckHook(HeapCheckHook hook);

// What a failed allocation of size bytes writes and throws: the four debug
// lines, then the report in the calling thread's buffer, which stays valid
// until that thread's next failure. Used by the library's operator new.
const char *reportAllocationFailure(size_t size);

} // namespace LumoSDK
