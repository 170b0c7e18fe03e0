// Python reimplementations of native virtual operations: how native code, on
// whatever thread it runs, reaches the method of a Python subclass, and the
// wrappers of the native objects it lends to that method for the one call.
#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace pylumo {

namespace py = pybind11;

// A native object lent to Python for the length of one call (a shading
// context, a sampler, a renderer). Python owns only this holder; once the
// call has returned the holder is empty and every use raises RuntimeError,
// so a reference Python kept cannot reach an object the caller has freed.
class BorrowedBase {
public:
  void clear() { ptr_ = nullptr; }

protected:
  explicit BorrowedBase(void *p) : ptr_(p) {}
  // The lent object; raises when the lending call is over.
  void *lent() const;

private:
  void *ptr_;
};

template <class T> class Borrowed : public BorrowedBase {
public:
  explicit Borrowed(T *p) : BorrowedBase(p) {}
  T &get() const { return *static_cast<T *>(lent()); }
};

// An argument that is lent rather than converted; a null pointer reaches
// Python as None.
template <class T> struct Lent { T *ptr; };
template <class T> Lent<T> lend(T *p) { return {p}; }
template <class T> Lent<T> lend(T &p) { return {&p}; }

// The lent arguments of one call: emptied, then released, after it.
class LendScope {
public:
  LendScope() = default;
  LendScope(const LendScope &) = delete;
  LendScope &operator=(const LendScope &) = delete;
  ~LendScope();

  template <class T> py::object operator()(const Lent<T> &arg) {
    if (!arg.ptr) return py::none();
    auto *holder = new Borrowed<T>(arg.ptr);
    py::object o = py::cast(holder, py::return_value_policy::take_ownership);
    keep(holder, o);
    return o;
  }
  template <class T> py::object operator()(const T &value) { return py::cast(value); }

private:
  void keep(BorrowedBase *holder, py::object o);

  std::vector<std::pair<BorrowedBase *, py::object>> lent_;
};

// Marks a reimplementation as running on this thread for its object. A
// native call of the same operation of the same object made inside it (the
// class's own method called from a helper of the reimplementation, say)
// runs the native body instead of entering the reimplementation again
// without end.
class RunningOverride {
public:
  RunningOverride(const void *self, const char *name);
  RunningOverride(const RunningOverride &) = delete;
  RunningOverride &operator=(const RunningOverride &) = delete;
  ~RunningOverride();
  static bool running(const void *self, const char *name);
};

// Prints the error of a reimplementation that raised, or whose result did
// not convert (as a TypeError naming the operation), as the interpreter
// prints an uncaught exception, and clears it. Needs the interpreter lock.
void printOverrideError(const char *name, const char *what = nullptr);

// 0, 0.0, black, or an empty object.
template <class R> R zeroOf() {
  if constexpr (std::is_arithmetic_v<R>) return R(0);
  else if constexpr (std::is_constructible_v<R, float>) return R(0.0f);
  else return R();
}

// Calls the Python reimplementation of `name` of the object that self is
// the native part of (self's static type is the registered class). Returns
// false when there is none: the caller then runs the native body. Otherwise
// true, with the converted result in *out; when the
// call raised or its result did not convert, the error is printed and *out
// is zero (0, 0.0 or black). Takes the interpreter lock for the call and
// gives it back before returning; any thread may call it.
template <class R, class Self, class... A>
bool overrideResult(R *out, const Self *self, const char *name, const A &...args) {
  py::gil_scoped_acquire gil;
  if (RunningOverride::running(self, name)) return false;
  LendScope scope;
  try {
    py::function f = py::get_override(self, name);
    if (!f) return false;
    RunningOverride active(self, name);
    py::object result = f(scope(args)...);
    if constexpr (!std::is_void_v<R>) *out = result.template cast<R>();
    return true;
  } catch (py::error_already_set &e) {
    e.restore();
    printOverrideError(name);
  } catch (const std::exception &e) {
    printOverrideError(name, e.what());
  }
  if constexpr (!std::is_void_v<R>) *out = zeroOf<R>();
  return true;
}

// The same for an operation without a result.
template <class Self, class... A> bool overrideCall(const Self *self, const char *name, const A &...args) {
  return overrideResult(static_cast<void *>(nullptr), self, name, args...);
}

} // namespace pylumo
