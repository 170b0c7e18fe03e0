// Memory of the ray server's stores: large blocks on huge pages, and the
// large blocks one build frees kept for the next one.
#include "core/src/raytrace/store_arrays.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace LUtils {

namespace {

constexpr size_t hugePage = size_t(2) << 20;

// Large blocks freed are kept (up to a bound) and handed out again to
// requests of at least half their size: a render's stores and build arrays
// are nearly the sizes of the render before, and fresh pages cost the
// kernel's zeroing and page faults on every build. Blocks under 2 MB go back
// to malloc at once, so small scenes keep nothing.
class KeptBlocks {
public:
  void *take(size_t bytes) {
    if (!enabled()) return nullptr;
    std::lock_guard<std::mutex> g(lock_);
    size_t best = kept_.size();
    // The smallest that fits; of equal ones the last kept.
    for (size_t i = kept_.size(); i-- > 0;)
      if (kept_[i].bytes >= bytes && kept_[i].bytes / 2 <= bytes &&
          (best == kept_.size() || kept_[i].bytes < kept_[best].bytes))
        best = i;
    if (best == kept_.size()) return nullptr;
    Block b = kept_[best];
    kept_.erase(kept_.begin() + long(best));
    keptBytes_ -= b.bytes;
    live_[b.p] = b.bytes;
    return b.p;
  }
  void made(void *p, size_t bytes) {
    if (!enabled()) return;
    std::lock_guard<std::mutex> g(lock_);
    live_[p] = bytes;
  }
  // False: not a large block; free it.
  bool give(void *p) {
    if (!enabled()) return false;
    std::lock_guard<std::mutex> g(lock_);
    const auto it = live_.find(p);
    if (it == live_.end()) return false;
    const size_t bytes = it->second;
    live_.erase(it);
    if (keptBytes_ + bytes > bound() || kept_.size() >= kMaxBlocks) return false;
    kept_.push_back({p, bytes});
    keptBytes_ += bytes;
    return true;
  }

private:
  struct Block {
    void *p;
    size_t bytes;
  };
  static constexpr size_t kMaxBlocks = 64;
public:
  static bool enabled() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer must see a freed store as freed.
    return false;
#else
    static const bool on = !std::getenv("LUMO_NO_KEPT_STORES");
    return on;
#endif
  }
  // Frees every kept block.
  void drop() {
    std::vector<Block> kept;
    {
      std::lock_guard<std::mutex> g(lock_);
      kept.swap(kept_);
      keptBytes_ = 0;
    }
    for (const Block &b : kept) std::free(b.p);
  }

private:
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
  std::unordered_map<void *, size_t> live_;
};

KeptBlocks &keptBlocks() {
  static KeptBlocks *k = new KeptBlocks; // never destroyed: stores may be freed at exit
  return *k;
}

} // namespace

bool keepsFreedStores() { return KeptBlocks::enabled(); }

void *allocateStore(size_t bytes, size_t alignment) {
  const bool huge = bytes >= hugePage;
  if (huge) {
    // Whole huge pages, so that blocks of nearly equal requests are alike.
    bytes = (bytes + hugePage - 1) / hugePage * hugePage;
    if (void *p = keptBlocks().take(bytes)) return p;
  }
  size_t align = huge ? hugePage : alignment < sizeof(void *) ? sizeof(void *) : alignment;
  void *p = nullptr;
  if (posix_memalign(&p, align, bytes ? bytes : 1) != 0) {
    // The kept blocks give way to a request that finds no memory.
    keptBlocks().drop();
    if (posix_memalign(&p, align, bytes ? bytes : 1) != 0) throw std::bad_alloc();
  }
  // Only advice: without huge pages the store works the same, slower.
  if (huge) {
    madvise(p, bytes, MADV_HUGEPAGE);
    keptBlocks().made(p, bytes);
  }
  return p;
}

void freeStore(void *p) {
  // Only large blocks start on a huge-page boundary: the others are freed
  // without the lock.
  if (p && (reinterpret_cast<uintptr_t>(p) & (hugePage - 1)) == 0 && keptBlocks().give(p)) return;
  std::free(p);
}

} // namespace LUtils
