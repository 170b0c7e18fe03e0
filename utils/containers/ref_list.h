// RefList: a reference-counted array shared by its copies (or a view that owns
// nothing), with RefCounter, the owner object that allocates and frees it.
#pragma once

#include <new>

#include "utils/math/math.h"

namespace LUtils {

// Owner of one shared array; the count starts at 1. Operations stay in this
// order: allocate, free, destroy.
template <class T> class RefCounter {
public:
  int refCount = 1;

  // A new array of n elements, or null when memory runs out.
  virtual T *allocate(int n) { return n < 0 ? nullptr : new (std::nothrow) T[n]; }
  virtual void free(T *array) { delete[] array; }
  virtual void destroy() { delete this; }
  virtual ~RefCounter() = default;
};

// Either owns a shared array through a counter (allocate, copies add to the
// count, freeMem and destruction subtract) or is a view (wrap, counter null)
// into memory that someone else owns and that must outlive it.
template <class T> struct RefList {
  T *data_ = nullptr;
  RefCounter<T> *counter = nullptr;
  int count = 0;

  RefList() = default;
  explicit RefList(int n) { allocate(n); }
  RefList(const RefList &o) : data_(o.data_), counter(o.counter), count(o.count) {
    if (counter) counter->refCount++;
  }
  RefList &operator=(const RefList &o) {
    if (this != &o) {
      freeMem();
      data_ = o.data_;
      counter = o.counter;
      count = o.count;
      if (counter) counter->refCount++;
    }
    return *this;
  }
  ~RefList() { freeMem(); }

  // A new shared array of n elements; a list held before is not released.
  T *allocate(int n) {
    RefCounter<T> *owner = new RefCounter<T>();
    T *array = owner->allocate(n);
    if (!array) {
      owner->destroy();
      throw std::bad_alloc();
    }
    data_ = array;
    counter = owner;
    count = n;
    return data_;
  }
  // Drops this holder's reference; the last holder frees array and counter.
  void freeMem() {
    if (counter && --counter->refCount <= 0) {
      counter->free(data_);
      counter->destroy();
    }
    data_ = nullptr;
    counter = nullptr;
    count = 0;
  }
  void wrap(T *d, int n) {
    data_ = d;
    counter = nullptr;
    count = n;
  }
  T *item(int i) const { return data_ + i; }
  T &operator[](int i) const { return data_[i]; }
  T *data() const { return data_; }
  int size() const { return count; }
  bool isValid() const { return data_ != nullptr; }
  bool isNull() const { return data_ == nullptr; }
};

using IntRefList = RefList<int>;
using FloatRefList = RefList<float>;
using ColorRefList = RefList<Color>;
using VectorRefList = RefList<Vector>;
using ByteRefList = RefList<unsigned char>;
using CharRefList = RefList<char>;

} // namespace LUtils
