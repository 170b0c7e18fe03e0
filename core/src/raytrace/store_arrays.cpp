// Memory of the ray server's stores: large blocks on huge pages.
#include "core/src/raytrace/store_arrays.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace LUtils {

namespace {
constexpr size_t hugePage = size_t(2) << 20;
}

void *allocateStore(size_t bytes, size_t alignment) {
  const bool huge = bytes >= hugePage;
  size_t align = huge ? hugePage : alignment < sizeof(void *) ? sizeof(void *) : alignment;
  void *p = nullptr;
  if (posix_memalign(&p, align, bytes ? bytes : 1) != 0) throw std::bad_alloc();
  // Only advice: without huge pages the store works the same, slower.
  if (huge) madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

void freeStore(void *p) { std::free(p); }

} // namespace LUtils
