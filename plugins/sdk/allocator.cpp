// The plug-in library's global allocation operators. The library's version
// script keeps them local, so they serve this library only and never replace
// the host's or another library's.
#include "plugins/sdk/allocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "utils/containers/string_ops.h"
#include "utils/messages/debug.h"
#include "utils/system/heap_check.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace LumoSDK {

namespace {

int defaultHeapCheck() { return LUtils::checkHeap(); }

std::atomic<HeapCheckHook> heapCheck{defaultHeapCheck};

// The report outlives the throwing frame: the handler reads it after the
// allocator has returned.
thread_local char report[512];

} // namespace

HeapCheckHook setHeapCheckHook(HeapCheckHook hook) { return heapCheck.exchange(hook ? hook : defaultHeapCheck); }

const char *reportAllocationFailure(size_t size) {
  LUtils::debugPrintf("[operator new] failed (size is %zu)\n", size);
  // glibc has no heap walk: its statistics stand for the two passes. Heap size
  // is every byte the heap holds, used or free; the free pass visits every
  // block and always reaches the end of the heap.
  struct mallinfo2 info = mallinfo2();
  size_t heapSize = info.arena + info.hblkhd;
  LUtils::debugPrintf("[getFreeHeapMemory] Getting free heap memory.\n");
  size_t freeSpace = info.fordblks;
  size_t blocks = info.ordblks + info.hblks;
  LUtils::debugPrintf("[getFreeHeapMemory] heapstatus=%i\n", int(LUtils::heapEnd));
  LUtils::debugPrintf("[getFreeHeapMemory] Number of blocks visited: %zu\n", blocks);
  LUtils::safeSnprintf(report, sizeof report,
                       "Memory allocation failure; %zu bytes requested; %zu bytes already in heap; "
                       "%zu bytes free heap space.",
                       size, heapSize, freeSpace);
  if (heapCheck.load()() != LUtils::heapOk) {
    size_t used = std::strlen(report);
    std::strncat(report, " Heap is reported damaged.\n", sizeof report - 1 - used);
  }
  return report;
}

} // namespace LumoSDK

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer the process-wide operators are the sanitizer's,
// and it checks that a block goes back through the family it came from. Code
// of the C++ runtime allocates with those and frees inline code of this
// library with ours (and the reverse), so here every block goes through the
// process-wide operators, found by name.
template <class F> F processWide(std::atomic<void *> &slot, const char *name) {
  void *f = slot.load(std::memory_order_acquire);
  if (!f) {
    f = dlsym(RTLD_DEFAULT, name);
    slot.store(f, std::memory_order_release);
  }
  return reinterpret_cast<F>(f);
}

using NewFn = void *(*)(size_t, const std::nothrow_t &);
using DeleteFn = void (*)(void *);
using SizedDeleteFn = void (*)(void *, size_t);
std::atomic<void *> newSlot, newArraySlot, deleteSlot, deleteArraySlot, sizedDeleteSlot, sizedDeleteArraySlot;

void *allocate(size_t size, bool array) {
  NewFn f = array ? processWide<NewFn>(newArraySlot, "_ZnamRKSt9nothrow_t")
                  : processWide<NewFn>(newSlot, "_ZnwmRKSt9nothrow_t");
  return f(size, std::nothrow);
}

void release(void *p, bool array) {
  if (!p) return;
  DeleteFn f = array ? processWide<DeleteFn>(deleteArraySlot, "_ZdaPv") : processWide<DeleteFn>(deleteSlot, "_ZdlPv");
  f(p);
}

void releaseSized(void *p, size_t size, bool array) {
  if (!p) return;
  SizedDeleteFn f = array ? processWide<SizedDeleteFn>(sizedDeleteArraySlot, "_ZdaPvm")
                          : processWide<SizedDeleteFn>(sizedDeleteSlot, "_ZdlPvm");
  f(p, size);
}
#else
void *allocate(size_t size, bool) { return std::malloc(size); }
void release(void *p, bool) { std::free(p); }
void releaseSized(void *p, size_t, bool) { std::free(p); }
#endif

void *allocateOrThrow(size_t size, bool array) {
  void *p = allocate(size, array);
  if (p) return p;
  throw static_cast<const char *>(LumoSDK::reportAllocationFailure(size));
}

} // namespace

void *operator new(size_t size) { return allocateOrThrow(size, false); }
void *operator new[](size_t size) { return allocateOrThrow(size, true); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return allocate(size, false); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return allocate(size, true); }
void operator delete(void *p) noexcept { release(p, false); }
void operator delete[](void *p) noexcept { release(p, true); }
void operator delete(void *p, size_t size) noexcept { releaseSized(p, size, false); }
void operator delete[](void *p, size_t size) noexcept { releaseSized(p, size, true); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p, false); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p, true); }
