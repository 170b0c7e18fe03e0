// The parts of the override calls that do not depend on the operation.
#include "python/pylumo_override.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "python/pylumo.h"

namespace pylumo {

void *BorrowedBase::lent() const {
  if (!ptr_) throw std::runtime_error("the object was lent for one call, which has returned");
  return ptr_;
}

void LendScope::keep(BorrowedBase *holder, py::object o) { lent_.emplace_back(holder, std::move(o)); }

LendScope::~LendScope() {
  // Emptied while this scope still holds each wrapper, so none is gone yet.
  for (auto &entry : lent_) entry.first->clear();
}

namespace {

// The reimplementations running on this thread, innermost last.
thread_local std::vector<std::pair<const void *, const char *>> theRunning;

} // namespace

RunningOverride::RunningOverride(const void *self, const char *name) { theRunning.emplace_back(self, name); }

RunningOverride::~RunningOverride() { theRunning.pop_back(); }

bool RunningOverride::running(const void *self, const char *name) {
  for (const auto &r : theRunning)
    if (r.first == self && std::strcmp(r.second, name) == 0) return true;
  return false;
}

void refuseAbstract(py::detail::value_and_holder &v_h) {
  if (Py_TYPE(v_h.inst) != v_h.type->type) return;
  throw py::type_error(std::string(v_h.type->type->tp_name) +
                       " is abstract: only an object of a Python subclass of it can be made");
}

void printOverrideError(const char *name, const char *what) {
  if (what) {
    const std::string text = std::string("the reimplementation of ") + name + " gave no usable result: " + what;
    PyErr_SetString(PyExc_TypeError, text.c_str());
  }
  if (!PyErr_ExceptionMatches(PyExc_SystemExit)) {
    PyErr_Print();
    return;
  }
  // PyErr_Print would end the process, from whatever thread the native
  // caller is on: SystemExit is printed like any other error.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  PyErr_Display(type, value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
}

} // namespace pylumo
