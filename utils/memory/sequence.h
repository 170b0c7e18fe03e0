// Sequence: a growable store whose elements never move, built from a chain
// of fixed-size blocks (_SequenceBlock).
#pragma once

#include <cstdint>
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
// append, walks, popLast and reset take no lock: users serialise them, for
// instance with the lock that the sequence carries for them. newElement,
// newElements, memoryUsage and clear take that (recursive) lock themselves,
// so threads may share a store that only grows through them.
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

  // append() under the sequence's own lock, for sequences that several
  // threads fill at once.
  T *newElement() {
    LockGuard guard(lock_);
    return append();
  }

  // n contiguous slots (n >= 1), under the lock: the first block from the
  // current one on with room for n more, else a new block of
  // max(block size, n) elements linked after the last. Throws as append().
  T *newElements(int n) {
    LockGuard guard(lock_);
    _SequenceBlock<T> *block = current_, *last = current_;
    while (block && block->capacity - block->used < n) {
      last = block;
      block = block->next;
    }
    if (!block) {
      // A block kept by reset() may follow the current one; link behind the
      // true last block so that no kept block is lost.
      while (last && last->next) last = last->next;
      block = new _SequenceBlock<T>(n > blockSize_ ? n : blockSize_);
      if (last) {
        last->next = block;
        block->prev = last;
      } else {
        first_ = block;
      }
    }
    current_ = block;
    count_ += n;
    T *first = &block->elements[block->used];
    block->used += n;
    return first;
  }

  // Copies the last element into *out and removes it; false on an empty
  // sequence. For stacks kept by one thread (no lock taken).
  bool popLast(T *out) {
    while (current_ && current_->used == 0 && current_->prev) current_ = current_->prev;
    if (!current_ || current_->used == 0) return false;
    *out = current_->elements[--current_->used];
    count_--;
    return true;
  }

  // Empties the sequence but keeps its blocks (and their elements) for the
  // next round of appends. No lock taken.
  void reset() {
    for (_SequenceBlock<T> *b = first_; b; b = b->next) b->used = 0;
    current_ = first_;
    count_ = 0;
    rewind();
  }

  // Bytes held by the blocks: their element arrays and block records,
  // counted under the lock.
  uint64_t memoryUsage() {
    LockGuard guard(lock_);
    uint64_t bytes = 0;
    for (_SequenceBlock<T> *b = first_; b; b = b->next)
      bytes += uint64_t(b->capacity) * sizeof(T) + sizeof(_SequenceBlock<T>);
    return bytes;
  }

  // A second read position over the elements, independent of rewind/next,
  // for passes that read and rewrite a sequence in place.
  class Cursor {
  public:
    explicit Cursor(_SequenceBlock<T> *block) : block_(block) {}
    T *next() {
      while (block_ && index_ >= block_->used) {
        block_ = block_->next;
        index_ = 0;
      }
      return block_ ? &block_->elements[index_++] : nullptr;
    }

  private:
    _SequenceBlock<T> *block_;
    int index_ = 0;
  };
  Cursor cursor() const { return Cursor(first_); }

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
    LockGuard guard(lock_);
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
  struct LockGuard {
    explicit LockGuard(SpinCriticalSection &l) : lock(l) { lock.enter(); }
    ~LockGuard() { lock.leave(); }
    SpinCriticalSection &lock;
  };
  _SequenceBlock<T> *first_ = nullptr;
  _SequenceBlock<T> *current_ = nullptr;
  _SequenceBlock<T> *iterBlock_ = nullptr;
  int iterIndex_ = 0;
  int count_ = 0;
  int blockSize_;
  SpinCriticalSection lock_;
};

// A Sequence whose block size is fixed by its constructor, as the build pools
// and tree stores name it.
template <class T> class SizedSequence : public Sequence<T> {
public:
  explicit SizedSequence(int blockSize) : Sequence<T>(blockSize) {}
};

} // namespace LUtils
