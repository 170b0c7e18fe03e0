// Sequence: a growable store whose elements never move, built from a chain
// of fixed-size blocks (_SequenceBlock).
#pragma once

#include <new>

#include "utils/threads/locks.h"

namespace LUtils {

// One block of a Sequence: an array of `capacity` constructed elements, of
// which the first `used` have been handed out.
template <class T> struct _SequenceBlock {
  _SequenceBlock *next = nullptr;
  _SequenceBlock *prev = nullptr;
  int used = 0;
  int capacity;
  T *elements;

  // Throws the C string "[_SequenceBlock] Could not allocate memory" when
  // the element array cannot be allocated; the block is then not created.
  explicit _SequenceBlock(int n) : capacity(n), elements(new (std::nothrow) T[n]) {
    if (!elements) throw "[_SequenceBlock] Could not allocate memory";
  }
  // delete[] destroys the elements from the last slot to the first.
  ~_SequenceBlock() { delete[] elements; }
  _SequenceBlock(const _SequenceBlock &) = delete;
  _SequenceBlock &operator=(const _SequenceBlock &) = delete;
};

// Elements are appended one at a time and stay at their address until
// clear(), so callers may keep pointers to them (worker records, message
// nodes, pixel fragments). Growth costs one allocation per block; single
// elements are never freed (users recycle them on their own free lists).
// Not thread-safe: users serialise appends and walks, for instance with the
// lock that the sequence carries for them (no operation here takes it).
template <class T> class Sequence {
public:
  explicit Sequence(int blockSize) : blockSize_(blockSize) {}
  ~Sequence() { clear(); }
  Sequence(const Sequence &) = delete;
  Sequence &operator=(const Sequence &) = delete;

  // A fresh slot, holding a default-constructed element. Throws as
  // _SequenceBlock does when a new block is needed and cannot be allocated;
  // the sequence is then unchanged.
  T *append() {
    _SequenceBlock<T> *block = current_, *last = current_;
    while (block && block->used == block->capacity) {
      last = block;
      block = block->next;
    }
    if (!block) {
      // Allocate before touching the chain, so a failure leaves it as it was.
      block = new _SequenceBlock<T>(blockSize_);
      if (last) {
        last->next = block;
        block->prev = last;
      } else {
        first_ = block;
      }
    }
    current_ = block;
    count_++;
    return &block->elements[block->used++];
  }

  void rewind() {
    iterBlock_ = first_;
    iterIndex_ = 0;
  }

  // The element at the iteration position, advancing; null at the end.
  T *next() {
    if (!iterBlock_) return nullptr;
    while (iterIndex_ >= iterBlock_->used) {
      iterBlock_ = iterBlock_->next;
      iterIndex_ = 0;
      if (!iterBlock_) return nullptr;
    }
    return &iterBlock_->elements[iterIndex_++];
  }

  // Frees every block and its elements; the block size stays.
  void clear() {
    _SequenceBlock<T> *b = first_;
    while (b) {
      _SequenceBlock<T> *n = b->next;
      delete b;
      b = n;
    }
    first_ = current_ = iterBlock_ = nullptr;
    iterIndex_ = 0;
    count_ = 0;
  }

  int count() const { return count_; }
  int blockSize() const { return blockSize_; }
  SpinCriticalSection &lock() { return lock_; }

private:
  _SequenceBlock<T> *first_ = nullptr;
  _SequenceBlock<T> *current_ = nullptr;
  _SequenceBlock<T> *iterBlock_ = nullptr;
  int iterIndex_ = 0;
  int count_ = 0;
  int blockSize_;
  SpinCriticalSection lock_;
};

} // namespace LUtils
