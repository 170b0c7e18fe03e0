// Python str <-> wide string conversions.
#include "frontend/python/gil_guard.h"

#include <cwchar>

namespace TmkLumoCore {

bool pyObjectToWString(PyObject *obj, std::wstring &out) {
  if (!obj || !PyUnicode_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, "expected a str");
    return false;
  }
  Py_ssize_t size = 0;
  wchar_t *chars = PyUnicode_AsWideCharString(obj, &size);
  if (!chars) return false;
  // The name ends at its first NUL, as a C string would.
  out.assign(chars, wcsnlen(chars, size_t(size)));
  PyMem_Free(chars);
  return true;
}

PyObject *wstringToPyUnicode(const std::wstring &text) {
  const size_t n = wcsnlen(text.c_str(), text.size());
  return PyUnicode_FromWideChar(text.c_str(), Py_ssize_t(n));
}

} // namespace TmkLumoCore
