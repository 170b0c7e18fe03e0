// The front end's small Python utilities: the interpreter-lock guard, an
// owning object reference, and the conversions between Python str and wide
// strings.
#pragma once

#include <Python.h>

#include <string>

namespace TmkLumoCore {

// Holds the interpreter lock for its lifetime; may be made on any thread,
// also one Python has never seen. Guards nest: each gives back what it took.
class GILGuard {
public:
  GILGuard() : state_(PyGILState_Ensure()) {}
  ~GILGuard() { PyGILState_Release(state_); }
  GILGuard(const GILGuard &) = delete;
  GILGuard &operator=(const GILGuard &) = delete;

private:
  PyGILState_STATE state_;
};

// Owns one reference. Reset, assign and destroy only with the lock held.
class PyObjectRef {
public:
  PyObjectRef() = default;
  // Takes over the caller's (new) reference; null gives an empty holder.
  explicit PyObjectRef(PyObject *o) : obj_(o) {}
  ~PyObjectRef() { reset(); }
  PyObjectRef(const PyObjectRef &) = delete;
  PyObjectRef &operator=(const PyObjectRef &) = delete;
  // Drops the old reference, then takes over o without adding one.
  PyObjectRef &operator=(PyObject *o) {
    reset();
    obj_ = o;
    return *this;
  }
  void reset() {
    PyObject *old = obj_;
    obj_ = nullptr;
    Py_XDECREF(old);
  }
  PyObject *get() const { return obj_; }

private:
  PyObject *obj_ = nullptr;
};

// The characters of a str up to its first NUL. A non-str raises TypeError
// and returns false, leaving out untouched. Needs the lock.
bool pyObjectToWString(PyObject *obj, std::wstring &out);
// A new str of text's characters up to its first NUL, or null with an
// exception set. Needs the lock.
PyObject *wstringToPyUnicode(const std::wstring &text);

} // namespace TmkLumoCore
