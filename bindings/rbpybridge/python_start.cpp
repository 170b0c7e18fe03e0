// The embedded interpreter's configuration and start.
#include <Python.h>

#include "bindings/rbpybridge/python_start.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bindings/rbpybridge/bridge_paths.h"
#include "bindings/rbpybridge/to_ruby.h"
#include "bindings/ruby_scenexml/debug_trace.h"

namespace TmkLumoCore {

namespace {

bool pythonReady = false;
bool startTried = false;

// The host loads the bridge with its interpreter's symbols kept private, and
// the standard extension modules and PyLumo are not linked to the
// interpreter's library: they find its symbols only once it is global.
void MakeInterpreterSymbolsGlobal() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&Py_InitializeFromConfig), &info) || !info.dli_fname) return;
  if (!dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL))
    DebugTrace("[rbpybridge] could not make %s global\n", info.dli_fname);
}

bool Failed(const PyStatus &status, const char *step) {
  if (!PyStatus_Exception(status)) return false;
  DebugTrace("[rbpybridge] %s: %s\n", step, status.err_msg ? status.err_msg : "failed");
  return true;
}

bool Configure(PyConfig &config, const std::string &home, const std::string &moduleFolder) {
  // Isolated: no PYTHON* variables, no user site folder, no current folder in
  // the path, and the host's signal handlers and stdio stay as they are.
  PyConfig_InitIsolatedConfig(&config);
  // site would add the system's package folders and run their .pth files.
  config.site_import = 0;
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (!error && Failed(PyConfig_SetBytesString(&config, &config.executable, self.c_str()), "executable")) return false;
  if (Failed(PyConfig_SetBytesString(&config, &config.home, home.c_str()), "home")) return false;
  config.module_search_paths_set = 1;
  for (const std::string &folder : PythonSearchPath(home, moduleFolder)) {
    wchar_t *wide = Py_DecodeLocale(folder.c_str(), nullptr);
    if (!wide) return false;
    const PyStatus status = PyWideStringList_Append(&config.module_search_paths, wide);
    PyMem_RawFree(wide);
    if (Failed(status, "search path")) return false;
  }
  return true;
}

} // namespace

bool StartPython() {
  if (startTried) return pythonReady;
  startTried = true;
  const std::string moduleFolder = ModuleFolderOf(BridgeModulePath());
  // Without its own folder the path would end in "" or "/": the current
  // folder or the root.
  if (moduleFolder.empty() || Py_IsInitialized()) return false;
  if (!RegisterToRubyModule()) return false;
  MakeInterpreterSymbolsGlobal();

  PyPreConfig preConfig;
  PyPreConfig_InitIsolatedConfig(&preConfig);
  // File names, the host's Strings and Python's str meet as UTF-8.
  preConfig.utf8_mode = 1;
  if (Failed(Py_PreInitialize(&preConfig), "pre-initialise")) return false;

  PyConfig config;
  const bool configured = Configure(config, PythonHomeIn(CommonDataFolder()), moduleFolder);
  const PyStatus status = configured ? Py_InitializeFromConfig(&config) : PyStatus_Error("configuration");
  PyConfig_Clear(&config);
  if (Failed(status, "start")) return false;

  PyObject *toRuby = PyImport_ImportModule("ToRuby");
  if (!toRuby) {
    PyErr_Clear();
    return false;
  }
  Py_DECREF(toRuby);
  pythonReady = true;
  return true;
}

bool PythonReady() { return pythonReady; }

} // namespace TmkLumoCore
