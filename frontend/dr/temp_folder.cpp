// The distributed-render temporary folder and calls into Tormak.kelutils.
#include "frontend/dr/temp_folder.h"

#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {
std::wstring theTempFolder;
} // namespace

PyObject *callKelutils(const char *function, PyObject *args) {
  PyObject *module = PyImport_ImportModule("Tormak.kelutils");
  if (!module) {
    PyErr_Print();
    return nullptr;
  }
  PyObject *callable = PyObject_GetAttrString(module, function);
  Py_DECREF(module);
  if (!callable) {
    PyErr_Print();
    return nullptr;
  }
  PyObject *empty = args ? nullptr : PyTuple_New(0);
  PyObject *result = PyObject_CallObject(callable, args ? args : empty);
  Py_XDECREF(empty);
  Py_DECREF(callable);
  if (!result) PyErr_Print();
  return result;
}

std::wstring getTempFolder() {
  if (!theTempFolder.empty()) return theTempFolder;
  PyObject *result = callKelutils("getTempDir", nullptr);
  if (!result) return theTempFolder;
  const char *text = PyUnicode_Check(result) ? PyUnicode_AsUTF8(result) : nullptr;
  if (text) theTempFolder = Utf8OrAnsiToWide(text);
  else PyErr_Clear();
  Py_DECREF(result);
  return theTempFolder;
}

std::string tempFilePath(const char *fileName) {
  std::string folder = WideToUtf8(getTempFolder());
  if (folder.empty()) return std::string();
  return folder + "/" + fileName;
}

void resetTempFolder() { theTempFolder.clear(); }

} // namespace TmkLumoCore
