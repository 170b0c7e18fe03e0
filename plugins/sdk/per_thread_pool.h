// CachedBRDF<T> and BRDFPool<T>: per-render-thread free lists of sampler
// objects, so that handing out a sampler at a hit allocates nothing once a
// thread's list holds what the thread keeps alive at once.
#pragma once

#include <new>

#include "lumo/lumo_context.h"

namespace LUtils {

// A pooled model T (a sampler deriving from BRDFSampler then BSDFSampler, or
// a light sampler) and the link of its thread's free list. The link means
// something only while the object is in a pool.
template <class T> class CachedBRDF : public T {
public:
  CachedBRDF *next = nullptr;
};

// One free list per render thread, indexed by the render-thread index of the
// context's thread data. get and put touch only the caller's list and take no
// lock: the core never runs two threads under one index. Each list's head is
// on a cache line of its own, since every hit of every thread writes its
// thread's head. init and freeAll run
// while no render thread shades. Objects are built with placement new on the
// plug-in library's allocator and destroyed explicitly.
template <class T> class BRDFPool {
public:
  BRDFPool() = default;
  ~BRDFPool() { freeAll(); }
  BRDFPool(const BRDFPool &) = delete;
  BRDFPool &operator=(const BRDFPool &) = delete;

  // Frees what is pooled, then makes n empty lists (none for n <= 0).
  void init(int n) {
    freeAll();
    if (n <= 0) return;
    heads = new Head[size_t(n)]();
    count = n;
  }

  // An object for the context's thread: the head of its list, else a new
  // one. Null before init and for a thread index outside the lists.
  CachedBRDF<T> *get(const LumoContext &rc) {
    const int t = rc.getRenderThreadIndex();
    if (!heads || t < 0 || t >= count) return nullptr;
    CachedBRDF<T> *obj = heads[t].first;
    if (obj) {
      heads[t].first = obj->next;
      obj->next = nullptr;
      return obj;
    }
    void *mem = ::operator new(sizeof(CachedBRDF<T>));
    return new (mem) CachedBRDF<T>();
  }

  // Gives an object of get back to the context's thread list; null is
  // ignored. Without a list for the thread the object is destroyed.
  void put(const LumoContext &rc, CachedBRDF<T> *obj) {
    if (!obj) return;
    const int t = rc.getRenderThreadIndex();
    if (!heads || t < 0 || t >= count) {
      destroy(obj);
      return;
    }
    obj->next = heads[t].first;
    heads[t].first = obj;
  }

  // Destroys every pooled object and the lists.
  void freeAll() {
    for (int t = 0; t < count; ++t) {
      CachedBRDF<T> *obj = heads[t].first;
      while (obj) {
        CachedBRDF<T> *next = obj->next;
        destroy(obj);
        obj = next;
      }
    }
    delete[] heads;
    heads = nullptr;
    count = 0;
  }

  int getCount() const { return count; }
  bool isReady() const { return heads != nullptr; }

private:
  // Each object is a CachedBRDF<T> itself: its own destructor, called by
  // name (no virtual call to make).
  static void destroy(CachedBRDF<T> *obj) {
    obj->CachedBRDF<T>::~CachedBRDF();
    ::operator delete(obj);
  }

  struct alignas(64) Head {
    CachedBRDF<T> *first = nullptr;
  };

  Head *heads = nullptr;
  int count = 0;
};

} // namespace LUtils
