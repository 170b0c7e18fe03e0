// The containers of the tree builds and stores: their memory (on huge pages
// where large), BlockList, which takes registrations without moving what it
// holds, and RecordArray, cache-line aligned records made in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "utils/memory/large_blocks.h"

namespace LUtils {

// The stores and trees live in large blocks (utils/memory/large_blocks.h): on
// huge pages from 2 MB, the freed ones kept for the next build.

// A vector allocator over allocateLargeBlock that default-initialises what the
// vector makes (resize without zeroing for types without initialisers), so
// that the threads that fill a large array also first touch it.
template <class T> struct StoreAllocator {
  using value_type = T;
  StoreAllocator() = default;
  template <class U> StoreAllocator(const StoreAllocator<U> &) noexcept {}
  T *allocate(size_t n) { return static_cast<T *>(allocateLargeBlock(n * sizeof(T), alignof(T))); }
  void deallocate(T *p, size_t) noexcept { freeLargeBlock(p); }
  template <class U> void construct(U *p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void *>(p)) U;
  }
  template <class U, class... Args> void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
  template <class U> bool operator==(const StoreAllocator<U> &) const noexcept { return true; }
  template <class U> bool operator!=(const StoreAllocator<U> &) const noexcept { return false; }
};

template <class T> using StoreVector = std::vector<T, StoreAllocator<T>>;

// Appends in blocks of 2^blockBits entries: no entry is copied again when it
// grows, and no allocation is made per entry. The blocks are large blocks
// (a few MB), so that a large store's registrations reuse the memory of the
// build before. T is trivially copyable.
template <class T> class BlockList {
  static_assert(std::is_trivially_destructible<T>::value, "entries are never destroyed");

public:
  static constexpr size_t blockBits = 16;
  static constexpr size_t blockSize = size_t(1) << blockBits;

  BlockList() = default;
  BlockList(const BlockList &) = delete;
  BlockList &operator=(const BlockList &) = delete;
  ~BlockList() { clear(); }

  T &append() {
    if ((size_ & (blockSize - 1)) == 0 && (size_ >> blockBits) == blocks_.size()) addBlock();
    T &t = blocks_[size_ >> blockBits][size_ & (blockSize - 1)];
    size_++;
    return t;
  }
  // Room for n more entries, left for the caller to write (from as many
  // threads as it likes, each entry once); the index of the first.
  size_t appendMany(size_t n) {
    const size_t first = size_;
    while ((blocks_.size() << blockBits) < first + n) addBlock();
    size_ += n;
    return first;
  }
  // Drops the entries from n on (n <= size()), keeping the blocks.
  void truncate(size_t n) { size_ = n; }
  T &operator[](size_t i) { return blocks_[i >> blockBits][i & (blockSize - 1)]; }
  const T &operator[](size_t i) const { return blocks_[i >> blockBits][i & (blockSize - 1)]; }
  size_t size() const { return size_; }
  uint64_t bytes() const { return blocks_.size() * blockSize * sizeof(T); }
  void clear() {
    for (T *b : blocks_) freeLargeBlock(b);
    std::vector<T *>().swap(blocks_);
    size_ = 0;
  }

private:
  void addBlock() {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(static_cast<T *>(allocateLargeBlock(blockSize * sizeof(T), alignof(T))));
  }

  std::vector<T *> blocks_;
  size_t size_ = 0;
};

// `count` records on 64-byte boundaries, left unconstructed by allocate.
template <class T> using RecordArray = LargeArray<T>;

} // namespace LUtils
