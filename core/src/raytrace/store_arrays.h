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

namespace LUtils {

// Memory for the stores and trees. Blocks of 2 MB and more start on a 2 MB
// boundary and the kernel is asked to back them with huge pages: rays read
// the trees and triangles at random, and with small pages most visits to a
// node of a large tree would also walk the page tables. Free with freeStore.
// Freed blocks of 2 MB and more are kept, up to an eighth of the machine's
// memory (at most 1 GB), and handed out again to requests of at least half
// their size, without the kernel's zeroing of fresh pages: a kept block
// holds what it held before. Not in sanitizer builds, nor with the
// environment variable LUMO_NO_KEPT_STORES set.
void *allocateStore(size_t bytes, size_t alignment);
void freeStore(void *p);
bool keepsFreedStores();

// A vector allocator over allocateStore that default-initialises what the
// vector makes (resize without zeroing for types without initialisers), so
// that the threads that fill a large array also first touch it.
template <class T> struct StoreAllocator {
  using value_type = T;
  StoreAllocator() = default;
  template <class U> StoreAllocator(const StoreAllocator<U> &) noexcept {}
  T *allocate(size_t n) { return static_cast<T *>(allocateStore(n * sizeof(T), alignof(T))); }
  void deallocate(T *p, size_t) noexcept { freeStore(p); }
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
// grows, and no allocation is made per entry. T is trivially copyable.
template <class T> class BlockList {
public:
  static constexpr size_t blockBits = 14;
  static constexpr size_t blockSize = size_t(1) << blockBits;

  T &append() {
    if ((size_ & (blockSize - 1)) == 0 && (size_ >> blockBits) == blocks_.size())
      blocks_.push_back(std::unique_ptr<T[]>(new T[blockSize]));
    T &t = blocks_[size_ >> blockBits][size_ & (blockSize - 1)];
    size_++;
    return t;
  }
  // Room for n more entries, left for the caller to write (from as many
  // threads as it likes, each entry once); the index of the first.
  size_t appendMany(size_t n) {
    const size_t first = size_;
    size_ += n;
    while ((blocks_.size() << blockBits) < size_) blocks_.push_back(std::unique_ptr<T[]>(new T[blockSize]));
    return first;
  }
  // Drops the entries from n on (n <= size()), keeping the blocks.
  void truncate(size_t n) { size_ = n; }
  T &operator[](size_t i) { return blocks_[i >> blockBits][i & (blockSize - 1)]; }
  const T &operator[](size_t i) const { return blocks_[i >> blockBits][i & (blockSize - 1)]; }
  size_t size() const { return size_; }
  uint64_t bytes() const { return blocks_.size() * blockSize * sizeof(T); }
  void clear() {
    std::vector<std::unique_ptr<T[]>>().swap(blocks_);
    size_ = 0;
  }

private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

// `count` records of a trivially destructible T on 64-byte boundaries, left
// unconstructed by allocate: the caller constructs each one (from as many
// threads as it likes) before anything reads it.
template <class T> class RecordArray {
public:
  RecordArray() = default;
  RecordArray(const RecordArray &) = delete;
  RecordArray &operator=(const RecordArray &) = delete;
  ~RecordArray() { release(); }

  void allocate(size_t count) {
    release();
    data_ = static_cast<T *>(allocateStore(count * sizeof(T), 64));
    size_ = count;
  }
  void release() {
    freeStore(data_);
    data_ = nullptr;
    size_ = 0;
  }
  T *data() { return data_; }
  const T *data() const { return data_; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }
  uint64_t bytes() const { return size_ * sizeof(T); }

private:
  T *data_ = nullptr;
  size_t size_ = 0;
};

} // namespace LUtils
