// Calls into Python from whichever thread reports.
#include "frontend/progress/pyqt_progress_callback.h"

#include <cstring>

namespace TmkLumoCore {

// Forwards text lines, totals and progress counts to three optional Python callables. WriteLine
// and the two progress hooks skip an unset callable, take the interpreter lock, build an argument
// tuple and leave the rest to call. Dropping the references needs the lock too.
PyQtProgressCallback::~PyQtProgressCallback() {
  if (!Py_IsInitialized()) return;
  GILGuard lock;
  lineCallable.reset();
  totalCallable.reset();
  progressCallable.reset();
}

void PyQtProgressCallback::SetCallbackFunctions(PyObject *line, PyObject *total, PyObject *progress) {
  lineCallable.reset();
  totalCallable.reset();
  progressCallable.reset();
  // The arguments are borrowed and the members release what they hold, so each gets a reference of
  // its own first.
  Py_XINCREF(line);
  Py_XINCREF(total);
  Py_XINCREF(progress);
  lineCallable = line;
  totalCallable = total;
  progressCallable = progress;
}

void PyQtProgressCallback::call(PyObject *callable, PyObject *args) {
  // Takes over args on every path. Null means building the tuple failed, and the pending Python
  // error is cleared.
  PyObjectRef argRef(args);
  if (!args) {
    PyErr_Clear();
    return;
  }
  PyObjectRef result(PyObject_CallObject(callable, args));
  if (!result.get()) {
    PyErr_Print();
    PyErr_Clear();
  }
}

void PyQtProgressCallback::WriteLine(const char *text) {
  if (!lineCallable.get()) return;
  GILGuard lock;
  // Core messages need not be UTF-8: undecodable bytes become U+FFFD.
  const char *t = text ? text : "";
  PyObject *str = PyUnicode_DecodeUTF8(t, Py_ssize_t(std::strlen(t)), "replace");
  // The tuple holds its own reference to the string, so ours is released afterwards.
  call(lineCallable.get(), str ? PyTuple_Pack(1, str) : nullptr);
  Py_XDECREF(str);
}

void PyQtProgressCallback::OnProgressTotalChanged(int n) {
  if (!totalCallable.get()) return;
  GILGuard lock;
  call(totalCallable.get(), Py_BuildValue("(i)", n));
}

void PyQtProgressCallback::OnProgressUpdate(int n) {
  if (!progressCallable.get()) return;
  GILGuard lock;
  call(progressCallable.get(), Py_BuildValue("(i)", n));
}

} // namespace TmkLumoCore
