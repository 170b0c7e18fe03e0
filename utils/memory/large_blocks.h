// Memory for large arrays (meshes, triangle stores, trees): on huge pages,
// and the large blocks one render frees kept for the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace LUtils {

// A block of `bytes` at a multiple of `alignment` (a power of two). Blocks of
// 2 MB and more start on a 2 MB boundary and the kernel is asked to back them
// with huge pages: a large array read at random walks the page tables on most
// visits with small pages, and a fresh huge page costs a fraction of the
// faults of its small ones. Throws std::bad_alloc when no memory is left.
// Free with freeLargeBlock only, from any thread and any library: a block
// carries what its release needs.
//
// Freed blocks of 64 KB and more are kept, up to an eighth of the machine's
// memory (at most 1 GB) for each library that frees them, and handed out
// again to requests of at least half their size, without the kernel's
// zeroing of fresh pages (malloc would give such blocks back to the system
// and fault them in anew): a kept block holds what it held before. Not in
// sanitizer builds, nor with the environment variable LUMO_NO_KEPT_STORES set.
void *allocateLargeBlock(size_t bytes, size_t alignment);
// Null is allowed.
void freeLargeBlock(void *p);
// Whether freed large blocks are kept in this build and environment.
bool keepsFreedLargeBlocks();
// Asks the C library's heap to keep what is freed below 32 MB rather than
// give it back to the system (at most 64 MB at the top of each heap): a
// renderer's frames make and free the same smaller arrays every frame, which
// would otherwise fault in anew each time. Process-wide, set once; what the
// C library would come to by itself after the first large array it freed.
void keepFreedHeapMemory();
// The size from which blocks are kept.
constexpr size_t keptBlockBytes = size_t(64) << 10;
// The size from which blocks are huge-page aligned.
constexpr size_t largeBlockBytes = size_t(2) << 20;

// `count` elements of a trivially destructible T on 64-byte boundaries in a
// large block, left unconstructed by allocate: the caller constructs or
// writes each one (from as many threads as it likes) before anything reads
// it, so that the threads that fill a large array also first touch it.
template <class T> class LargeArray {
  static_assert(std::is_trivially_destructible<T>::value, "elements are never destroyed");

public:
  LargeArray() = default;
  LargeArray(const LargeArray &) = delete;
  LargeArray &operator=(const LargeArray &) = delete;
  ~LargeArray() { release(); }

  void allocate(size_t count) {
    release();
    data_ = static_cast<T *>(allocateLargeBlock(count * sizeof(T), 64));
    size_ = count;
  }
  void release() {
    freeLargeBlock(data_);
    data_ = nullptr;
    size_ = 0;
  }
  T *data() { return data_; }
  const T *data() const { return data_; }
  // As a unique_ptr of an array reads.
  T *get() const { return data_; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }
  uint64_t bytes() const { return size_ * sizeof(T); }
  explicit operator bool() const { return data_ != nullptr; }
  friend bool operator==(const LargeArray &a, std::nullptr_t) { return a.data_ == nullptr; }
  friend bool operator!=(const LargeArray &a, std::nullptr_t) { return a.data_ != nullptr; }

private:
  T *data_ = nullptr;
  size_t size_ = 0;
};

} // namespace LUtils
