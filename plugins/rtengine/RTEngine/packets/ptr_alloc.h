// PtrAlloc<P, A>: a counted handle of a pooled object (a ray packet): copies
// share the object, and the last one released gives it back to its pool.
#pragma once

namespace LUtils {

// P has an int useCount; A has giveBack(P *), called when the count drops to
// 0 or below. One thread (the pool's).
template <class P, class A> class PtrAlloc {
public:
  PtrAlloc() = default;
  // Takes over one use already counted in the object.
  PtrAlloc(A *pool, P *object) : allocator(pool), object_(object) {}
  PtrAlloc(const PtrAlloc &other) : allocator(other.allocator), object_(other.object_) {
    if (object_) ++object_->useCount;
  }
  PtrAlloc &operator=(const PtrAlloc &other) {
    if (other.object_) ++other.object_->useCount;
    release();
    allocator = other.allocator;
    object_ = other.object_;
    return *this;
  }
  ~PtrAlloc() { release(); }

  // Afterwards the handle holds nothing.
  void release() {
    if (!object_) return;
    if (--object_->useCount <= 0) allocator->giveBack(object_);
    object_ = nullptr;
  }

  P *get() const { return object_; }
  P *operator->() const { return object_; }
  P &operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

private:
  A *allocator = nullptr;
  P *object_ = nullptr;
};

} // namespace LUtils
