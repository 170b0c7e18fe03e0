// The distributed-render temporary folder and calls into Tormak.kelutils.
#include "frontend/dr/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {
// Holds the folder name that getTempFolder asks of Python through callKelutils and that
// DRJobFolder::make builds job folders under. Only a non-empty answer ends the asking, so a failed
// call is tried again next time. The variable has no lock of its own; callers rely on the
// interpreter lock.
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
  // Converted before result is released, because text points into that object.
  if (text) theTempFolder = Utf8OrAnsiToWide(text);
  else PyErr_Clear();
  Py_DECREF(result);
  return theTempFolder;
}

void resetTempFolder() { theTempFolder.clear(); }

bool DRJobFolder::make() {
  // A folder that could not be removed is given up, not reused.
  remove();
  path_.clear();
  const std::string folder = WideToUtf8(getTempFolder());
  if (folder.empty() || folder.front() != '/') return false;
  std::string name = folder + "/job-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return false;
  path_ = buffer.data();
  return true;
}

bool DRJobFolder::remove() {
  if (path_.empty()) return true;
  // The error_code form reports failure without throwing, which matters because the destructor
  // calls this. On failure path_ is kept, so a later call can try again.
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::u8path(path_), error);
  if (error) return false;
  path_.clear();
  return true;
}

std::string DRJobFolder::file(const char *name) const { return path_.empty() ? std::string() : path_ + "/" + name; }

} // namespace TmkLumoCore
