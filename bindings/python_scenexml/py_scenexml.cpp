// The entry point of PySceneXml: the module, its error type and the two
// functions that give a material file or an options file as XML text.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "scenemodel/files/kelmat_file.h"
#include "scenemodel/settings/kel_opt_file.h"
#include "scenemodel/text/text_conversion.h"

namespace {

using GetXmlFunction = std::wstring (*)(const std::wstring &);

// PySceneXml.error; this reference is never given back, so the class
// outlives any module object that names it.
PyObject *g_error = nullptr;

struct PyMemFree {
  void operator()(wchar_t *text) const { PyMem_Free(text); }
};

// The text after the path's last "." against the extension in any ASCII
// letter case. The dot may lie in a folder name, and then that text holds a
// separator and cannot match.
bool HasExtension(const std::wstring &path, const char *extension) {
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  const std::wstring wanted(extension, extension + std::strlen(extension));
  return TmkLumoCore::CompareNoCase(path.substr(dot + 1), wanted) == 0;
}

PyObject *FileXml(PyObject *args, const char *extension, GetXmlFunction getXml) {
  PyObject *text = nullptr;
  if (!PyArg_ParseTuple(args, "U", &text)) return nullptr;
  // Without a size Python refuses a text holding a null character
  // (ValueError): the file system would be given only the part before it,
  // and that part's extension was never looked at.
  std::unique_ptr<wchar_t, PyMemFree> wide(PyUnicode_AsWideCharString(text, nullptr));
  if (!wide) return nullptr;
  try {
    const std::wstring path(wide.get());
    if (!HasExtension(path, extension)) {
      PyErr_Format(g_error, "%R is not the path of a .%s file", text, extension);
      return nullptr;
    }
    const std::wstring xml = getXml(path);
    return PyUnicode_FromWideChar(xml.data(), static_cast<Py_ssize_t>(xml.size()));
  } catch (const std::bad_alloc &) {
    return PyErr_NoMemory();
  } catch (...) {
    PyErr_Format(g_error, "the .%s file could not be read", extension);
    return nullptr;
  }
}

PyObject *GetKelmatXml(PyObject *, PyObject *args) { return FileXml(args, "kelmat", &TmkLumoCore::KelMatFile::GetXml); }

PyObject *GetKeloptXml(PyObject *, PyObject *args) { return FileXml(args, "kelopt", &TmkLumoCore::KelOptFile::GetXml); }

PyMethodDef g_methods[] = {
    {"getKelmatXml", GetKelmatXml, METH_VARARGS, "Gets the xml from a kelmat file."},
    {"getKeloptXml", GetKeloptXml, METH_VARARGS, "Gets the xml from a kelopt file."},
    {nullptr, nullptr, 0, nullptr},
};

// No doc string; the functions keep their error type in g_error, so the
// module has no per-interpreter state.
PyModuleDef g_module = {
    PyModuleDef_HEAD_INIT, "PySceneXml", nullptr, -1, g_methods, nullptr, nullptr, nullptr, nullptr};

} // namespace

PyMODINIT_FUNC PyInit_PySceneXml() {
  PyObject *module = PyModule_Create(&g_module);
  if (!module) return nullptr;
  if (!g_error) g_error = PyErr_NewException("PySceneXml.error", nullptr, nullptr);
  if (!g_error || PyModule_AddObjectRef(module, "error", g_error) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
