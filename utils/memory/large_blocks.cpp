// Large blocks: mapped on huge-page boundaries, each with a head that tells
// how to release it, and the freed ones kept for requests of about their size.
#include "utils/memory/large_blocks.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace LUtils {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees every block as a malloc block, and a freed one as freed.
constexpr bool mapsLargeBlocks = false;
#else
constexpr bool mapsLargeBlocks = true;
#endif

constexpr size_t headPage = 4096;

// Just below every block: what its release needs, so that any copy of this
// code (each library links its own) frees any block.
struct Head {
  enum Kind : uint32_t { malloced = 1, mapped = 2 };
  void *base;    // malloc's pointer, or the start of the mapping
  size_t length; // the mapping's length
  size_t bytes;  // the block's size (mapped: whole huge pages)
  uint32_t kind;
};

Head readHead(const void *p) {
  Head h;
  std::memcpy(&h, static_cast<const char *>(p) - sizeof(Head), sizeof(Head));
  return h;
}

void writeHead(void *p, const Head &h) { std::memcpy(static_cast<char *>(p) - sizeof(Head), &h, sizeof(Head)); }

// Large freed blocks, up to a bound, handed out again to requests of at
// least half their size: a render's arrays are nearly the sizes of the
// render before, and fresh pages cost the kernel's zeroing and a fault each.
class KeptBlocks {
public:
  static bool enabled() {
    static const bool on = mapsLargeBlocks && !std::getenv("LUMO_NO_KEPT_STORES");
    return on;
  }
  void *take(size_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    size_t best = kept_.size();
    // The smallest that fits; of equal ones the last kept.
    for (size_t i = kept_.size(); i-- > 0;)
      if (kept_[i].bytes >= bytes && kept_[i].bytes / 2 <= bytes &&
          (best == kept_.size() || kept_[i].bytes < kept_[best].bytes))
        best = i;
    if (best == kept_.size()) return nullptr;
    const Block b = kept_[best];
    kept_.erase(kept_.begin() + long(best));
    keptBytes_ -= b.bytes;
    return b.p;
  }
  // False: not kept; release it.
  bool give(void *p, size_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    if (keptBytes_ + bytes > bound() || kept_.size() >= maxBlocks) return false;
    kept_.push_back({p, bytes});
    keptBytes_ += bytes;
    return true;
  }
  ~KeptBlocks() {
    drop();
    gone() = true;
  }
  // Outlives the pool: a flag without a destructor.
  static bool &gone() {
    static bool g = false;
    return g;
  }
  // Releases every kept block.
  void drop();

private:
  struct Block {
    void *p;
    size_t bytes;
  };
  static constexpr size_t maxBlocks = 512;
  // An eighth of the machine's memory, at most 1 GB.
  static size_t bound() {
    static const size_t b = [] {
      const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
      const size_t mem = pages > 0 && size > 0 ? size_t(pages) * size_t(size) : 0;
      return std::min(mem / 8, size_t(1) << 30);
    }();
    return b;
  }
  std::mutex lock_;
  std::vector<Block> kept_;
  size_t keptBytes_ = 0;
};

// The pool of this library's copy, null when blocks are not kept or once
// the pool is gone (at exit, or when the library is unloaded, its kept
// blocks go back to the system; blocks freed after that are released).
KeptBlocks *keptBlocks() {
  if (!KeptBlocks::enabled()) return nullptr;
  static KeptBlocks pool;
  return KeptBlocks::gone() ? nullptr : &pool;
}

void unmap(const Head &h) { munmap(h.base, h.length); }

void KeptBlocks::drop() {
  std::vector<Block> kept;
  {
    std::lock_guard<std::mutex> g(lock_);
    kept.swap(kept_);
    keptBytes_ = 0;
  }
  for (const Block &b : kept) unmap(readHead(b.p));
}

// A block that is kept when freed, the head on the small page below it.
// From 2 MB: whole huge pages on a huge-page boundary.
void *mapBlock(size_t bytes) {
  const bool huge = bytes >= largeBlockBytes;
  const size_t length = bytes + (huge ? largeBlockBytes : headPage);
  void *m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  char *base = static_cast<char *>(m);
  if (!huge) {
    writeHead(base + headPage, Head{base, length, bytes, Head::mapped});
    return base + headPage;
  }
  char *p = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(base) + headPage + largeBlockBytes - 1) &
                                     ~uintptr_t(largeBlockBytes - 1));
  // The mapping keeps the head's page and the block alone.
  char *keep = p - headPage, *end = p + bytes;
  if (keep > base) munmap(base, size_t(keep - base));
  if (base + length > end) munmap(end, size_t(base + length - end));
  // Only advice: without huge pages the block works the same, slower.
  madvise(p, bytes, MADV_HUGEPAGE);
  writeHead(p, Head{keep, headPage + bytes, bytes, Head::mapped});
  return p;
}

void *mallocBlock(size_t bytes, size_t alignment) {
  const size_t room = sizeof(Head) + alignment;
  if (bytes > SIZE_MAX - room) return nullptr;
  char *m = static_cast<char *>(std::malloc(bytes + room));
  if (!m) return nullptr;
  char *p = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(m) + sizeof(Head) + alignment - 1) &
                                     ~uintptr_t(alignment - 1));
  writeHead(p, Head{m, 0, bytes, Head::malloced});
  return p;
}

} // namespace

bool keepsFreedLargeBlocks() { return KeptBlocks::enabled(); }

void keepFreedHeapMemory() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  });
#endif
}

void *allocateLargeBlock(size_t bytes, size_t alignment) {
  alignment = std::max(alignment, alignof(std::max_align_t));
  // Kept blocks below 2 MB are only page aligned.
  const bool kept = bytes >= largeBlockBytes || (bytes >= keptBlockBytes && alignment <= headPage);
  if (kept) {
    // Whole huge pages (or 16 KB steps below them), so that blocks of nearly
    // equal requests are alike.
    if (bytes > SIZE_MAX - 2 * largeBlockBytes) throw std::bad_alloc();
    const size_t step = bytes >= largeBlockBytes ? largeBlockBytes : size_t(16) << 10;
    bytes = (bytes + step - 1) / step * step;
    if (KeptBlocks *pool = keptBlocks())
      if (void *p = pool->take(bytes)) return p;
    if (bytes >= largeBlockBytes) alignment = std::max(alignment, largeBlockBytes);
  }
  auto make = [&] { return kept && mapsLargeBlocks ? mapBlock(bytes) : mallocBlock(bytes, alignment); };
  void *p = make();
  if (!p) {
    // The kept blocks give way to a request that finds no memory.
    if (KeptBlocks *pool = keptBlocks()) pool->drop();
    p = make();
    if (!p) throw std::bad_alloc();
  }
  return p;
}

void freeLargeBlock(void *p) {
  if (!p) return;
  const Head h = readHead(p);
  if (h.kind == Head::malloced) {
    std::free(h.base);
    return;
  }
  KeptBlocks *pool = keptBlocks();
  if (!pool || !pool->give(p, h.bytes)) unmap(h);
}

} // namespace LUtils
