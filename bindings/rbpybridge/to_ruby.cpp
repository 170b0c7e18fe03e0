// The Python module ToRuby: its nine functions and the Python read handler.
#include "bindings/rbpybridge/to_ruby.h"

#include <string>

#include "bindings/rbpybridge/bridge_paths.h"
#include "bindings/rbpybridge/host_ruby.h"

namespace TmkLumoCore {

namespace {

// Carries calls from Python into the host's Ruby and keeps the one Python callable meant for the
// other direction. send and send_error share PassTextToRuby, which parses the text, checks the
// thread and then hands the text on. add_read_handler stores its argument in pythonReadHandler,
// which PythonReadHandler lends out without a new reference. The folder functions turn native
// paths into Python strings, and the window functions answer fixed values. Registration only adds
// a row to Python's table of built-in modules; InitToRuby runs later, at the first import.
PyObject *pythonReadHandler = nullptr;

// A Python thread would enter the host's Ruby without Ruby's lock, beside the
// host thread; it gets an exception instead.
bool RefuseForeignThread() {
  if (OnRubyThread()) return false;
  // The exception is set here, so a caller that gets true has only to return null.
  PyErr_SetString(PyExc_RuntimeError, "ToRuby is called from a thread the host's Ruby does not know");
  return true;
}

// The text argument ("s") to the host's Ruby; answers 1.
PyObject *PassTextToRuby(PyObject *args, const char *format, void (*pass)(const std::string &)) {
  const char *text = nullptr;
  // The name after the colon in the format is what Python shows in its argument errors. The text
  // is borrowed from the string in args and stays valid for the length of this call.
  if (!PyArg_ParseTuple(args, format, &text)) return nullptr;
  if (RefuseForeignThread()) return nullptr;
  pass(text);
  return PyLong_FromLong(1);
}

PyObject *ToRubySend(PyObject *, PyObject *args) { return PassTextToRuby(args, "s:send", CallRubyReadHandler); }

PyObject *ToRubyAddReadHandler(PyObject *, PyObject *args) {
  PyObject *handler = nullptr;
  if (!PyArg_ParseTuple(args, "O:add_read_handler", &handler)) return nullptr;
  if (!PyCallable_Check(handler)) {
    PyErr_SetString(PyExc_TypeError, "parameter must be callable");
    return nullptr;
  }
  // Taken before the previous handler is released, so that registering the same callable twice
  // cannot drop its count to zero in between.
  Py_INCREF(handler);
  PyObject *previous = pythonReadHandler;
  pythonReadHandler = handler;
  // Last: releasing the previous handler may run Python code.
  Py_XDECREF(previous);
  Py_RETURN_NONE;
}

PyObject *ToRubySendError(PyObject *, PyObject *args) {
  return PassTextToRuby(args, "s:send_error", ShowHostMessageBox);
}

PyObject *PathToPython(const std::string &path) {
  // Uses Python's file system encoding, the one its os functions apply when they turn the string
  // back into a path.
  return PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
}

PyObject *ToRubyMainFolder(PyObject *, PyObject *) { return PathToPython(ModuleFolderOf(BridgeModulePath()) + "/"); }

// The host's windows belong to the host's toolkit, which the bridge does not
// reach: no main window, no window procedure. Handles are pointer-sized.
PyObject *ToRubySketchupWindowId(PyObject *, PyObject *) { return PyLong_FromUnsignedLong(0); }

PyObject *ToRubyGetWinProc(PyObject *, PyObject *args) {
  unsigned long window = 0;
  // Parsed so that a missing or wrongly typed argument still raises; the answer does not depend on
  // it.
  if (!PyArg_ParseTuple(args, "k:get_win_proc", &window)) return nullptr;
  return PyLong_FromUnsignedLong(0);
}

PyObject *ToRubySetWinProc(PyObject *, PyObject *args) {
  unsigned long window = 0, procedure = 0;
  if (!PyArg_ParseTuple(args, "kk:set_win_proc", &window, &procedure)) return nullptr;
  Py_RETURN_NONE;
}

PyObject *ToRubyGetCommonAppdata(PyObject *, PyObject *) { return PathToPython(CommonDataFolder()); }

PyObject *ToRubyGetSitePackagesFolder(PyObject *, PyObject *) {
  return PathToPython(SitePackagesFolder(PythonHomeIn(CommonDataFolder())));
}

// Each row says METH_VARARGS, so the functions that ignore args accept any number of positional
// arguments. The null row ends the table.
PyMethodDef toRubyMethods[] = {
    {"send", ToRubySend, METH_VARARGS, "Send a message off to ruby."},
    {"add_read_handler", ToRubyAddReadHandler, METH_VARARGS, "Change the name of the read handler."},
    {"send_error", ToRubySendError, METH_VARARGS, nullptr},
    {"main_folder", ToRubyMainFolder, METH_VARARGS,
     "Lets us know where our main folder is located ( where this shared library is)"},
    {"sketchup_window_id", ToRubySketchupWindowId, METH_VARARGS,
     "This will try to find the main sketchup window id so we can parent our ui to it"},
    {"get_win_proc", ToRubyGetWinProc, METH_VARARGS, "This will try to get the main sketchup window processing guy"},
    {"set_win_proc", ToRubySetWinProc, METH_VARARGS, "This will try to set the main sketchup window processing guy"},
    {"get_common_appdata", ToRubyGetCommonAppdata, METH_VARARGS, "Grabs the application data folder"},
    {"get_site_packages_folder", ToRubyGetSitePackagesFolder, METH_VARARGS,
     "This lets us know where our site-packages is located"},
    {nullptr, nullptr, 0, nullptr}};

// The size -1 tells Python that the module keeps its state in C++ globals, here pythonReadHandler,
// and cannot be set up once per sub-interpreter.
PyModuleDef toRubyModule = {
    PyModuleDef_HEAD_INIT, "ToRuby", nullptr, -1, toRubyMethods, nullptr, nullptr, nullptr, nullptr};

PyObject *InitToRuby() { return PyModule_Create(&toRubyModule); }

} // namespace

bool RegisterToRubyModule() { return PyImport_AppendInittab("ToRuby", &InitToRuby) == 0; }

PyObject *PythonReadHandler() { return pythonReadHandler; }

} // namespace TmkLumoCore
