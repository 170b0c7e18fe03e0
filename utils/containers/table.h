// Table: the growable array behind list parameters, string lists and file
// lists. Grows by a fixed step, never by doubling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "utils/memory/large_blocks.h"

namespace LUtils {

// Owns its element array and nothing the elements point to. Elements are
// constructed when the array is allocated (numbers and math values stay unset)
// and destroyed only when the array is replaced or freed; shrinking the count
// keeps them. An array of 64 KB or more of elements without destructors (a
// mesh's vertices, faces, normals) is a large block (utils/memory/large_blocks.h):
// on huge pages from 2 MB, and its memory kept for the next one when freed. No lock: one thread changes a
// table at a time.
template <class T> class Table {
public:
  explicit Table(int step = 100) : num(0), growStep(step > 0 ? step : 1), cap(0), elems(nullptr) {}
  Table(const Table &other) : Table(other.growStep) { append(other); }
  Table &operator=(const Table &other) {
    if (this != &other) {
      setCount(0, false);
      append(other);
    }
    return *this;
  }
  ~Table() { freeMem(); }

  // Empties the table (freeing its array) and sets a new growth step.
  void init(int step) {
    freeMem();
    growStep = step > 0 ? step : 1;
  }

  // Makes the count n. Within the capacity only the count changes (nothing is
  // cleared); otherwise the array is reallocated to n (exact) or to the next
  // multiple of the step above n, and the old elements are copied over.
  // Throws std::bad_alloc when the array would not fit in 32 bits of bytes.
  void setCount(int n, bool exact = false);
  void append(const T &x);
  void append(const Table &other);
  // Address of element i; i is not checked.
  T *item(int i) { return elems + i; }
  const T *item(int i) const { return elems + i; }
  T &operator[](int i) { return elems[i]; }
  const T &operator[](int i) const { return elems[i]; }
  void freeMem() {
    release(elems, cap);
    elems = nullptr;
    num = 0;
    cap = 0;
  }

  int count() const { return num; }
  int step() const { return growStep; }
  int capacity() const { return cap; }
  T *data() { return elems; }
  const T *data() const { return elems; }

private:
  // Whether an array of n elements is a large block; the same answer at its
  // allocation and its release.
  static bool large(int64_t n) {
    return std::is_trivially_destructible<T>::value && uint64_t(n) * sizeof(T) >= keptBlockBytes;
  }
  static T *make(int64_t n) {
    if (!large(n)) return new T[size_t(n)];
    T *p = static_cast<T *>(allocateLargeBlock(size_t(n) * sizeof(T), alignof(T)));
    for (int64_t i = 0; i < n; i++) ::new (static_cast<void *>(p + i)) T;
    return p;
  }
  static void release(T *p, int n) {
    if (large(n)) freeLargeBlock(p);
    else delete[] p;
  }

  int num;
  int growStep;
  int cap;
  T *elems;
};

template <class T> void Table<T>::setCount(int n, bool exact) {
  if (cap >= n) {
    num = n;
    return;
  }
  int64_t want = exact ? int64_t(n) : int64_t(n) + growStep - int64_t(n) % growStep;
  if (want > INT32_MAX || uint64_t(want) * sizeof(T) > UINT32_MAX) throw std::bad_alloc();
  T *fresh = make(want);
  for (int i = 0; i < num; i++) fresh[i] = elems[i];
  release(elems, cap);
  elems = fresh;
  cap = int(want);
  num = n;
}

template <class T> void Table<T>::append(const T &x) {
  // x may live in this table's own array, which setCount may replace.
  T copy(x);
  setCount(num + 1, false);
  elems[num - 1] = copy;
}

template <class T> void Table<T>::append(const Table &other) {
  int old = num, extra = other.num;
  setCount(num + extra, false);
  // Read through other after setCount: other may be this table.
  for (int i = 0; i < extra; i++) elems[old + i] = other.elems[i];
}

} // namespace LUtils

// The containers that travel with tables.
#include "utils/containers/ref_list.h"
#include "utils/containers/string_element.h"
