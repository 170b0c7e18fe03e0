// render_slave: the console program that turns a machine into a
// distributed-render slave. It starts the core without a GUI, embeds Python
// with the extension's package, lets the package make the renderer, serves
// jobs through one XMLDRSlave and ends on SIGINT or SIGTERM.
//
// Everything it uses lies beside it: the front-end module PyLumo, the
// plug-in list "LumoPlugins.xml", the plug-in folder "lumoplugins" and the
// package Tormak; the interpreter's own library comes from the embedded
// installation under the common data folder. It has no options of its own;
// its arguments become Python's sys.argv. Exit code 0 after a quit signal,
// 1 when start-up fails.
#include <Python.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bindings/rbpybridge/bridge_paths.h"
#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/dr/xml_dr_slave.h"
#include "lumo/lumo_init.h"
#include "lumo/transport.h"

using TmkLumoCore::BasicLumoRenderer;

namespace {

// The front-end module's file name: "PyLumo" and the interpreter's
// extension suffix, as the build names it.
const char *const kFrontEndModule = LUMO_FRONTEND_MODULE_FILE;

using ConvertFromPython = BasicLumoRenderer *(*)(PyObject *);
ConvertFromPython convertBasicLumoRenderer = nullptr;

void printLine(const char *text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string programPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

// Up to the last '/' (a backslash only where there is no '/'); a bare name
// is its own folder.
std::string programFolderOf(const std::string &path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(0, cut);
}

const std::string &programFolder() {
  static const std::string folder = programFolderOf(programPath());
  return folder;
}

std::string pluginListPath() { return programFolder() + "/LumoPlugins.xml"; }
std::string pluginFolder() { return programFolder() + "/lumoplugins"; }

bool failed(const PyStatus &status) {
  if (!PyStatus_Exception(status)) return false;
  // The interpreter's own report and exit code.
  Py_ExitStatusException(status);
  return true;
}

bool appendPath(PyWideStringList &list, const std::string &folder) {
  wchar_t *wide = Py_DecodeLocale(folder.c_str(), nullptr);
  if (!wide) return false;
  const PyStatus status = PyWideStringList_Append(&list, wide);
  PyMem_RawFree(wide);
  return !failed(status);
}

// The interpreter with the program's arguments as sys.argv and a search
// path of five folders: the embedded installation's home, its DLLS, Lib and
// Lib/site-packages, then the program's folder. Isolated: no PYTHON*
// variables, no user folders, no site module (which would add folders), and
// the quit signals stay the program's.
bool startPython(int argc, char **argv) {
  PyPreConfig preConfig;
  PyPreConfig_InitIsolatedConfig(&preConfig);
  preConfig.utf8_mode = 1;
  if (failed(Py_PreInitialize(&preConfig))) return false;

  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.site_import = 0;
  config.install_signal_handlers = 0;
  const std::string home = TmkLumoCore::PythonHomeIn(TmkLumoCore::CommonDataFolder());
  const std::string self = programPath();
  bool ok = !failed(PyConfig_SetBytesArgv(&config, argc, argv)) &&
            !failed(PyConfig_SetBytesString(&config, &config.home, home.c_str())) &&
            (self.empty() || !failed(PyConfig_SetBytesString(&config, &config.executable, self.c_str())));
  config.module_search_paths_set = 1;
  for (const std::string &folder :
       {home, home + "/DLLS", home + "/Lib", TmkLumoCore::SitePackagesFolder(home), programFolder()})
    ok = ok && appendPath(config.module_search_paths, folder);
  ok = ok && !failed(Py_InitializeFromConfig(&config));
  PyConfig_Clear(&config);
  return ok;
}

bool loadFrontEndModule() {
  const std::string file = programFolder() + "/" + kFrontEndModule;
  void *library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  convertBasicLumoRenderer =
      reinterpret_cast<ConvertFromPython>(::dlsym(library, "ConvertBasicLumoRendererFromPython"));
  return convertBasicLumoRenderer != nullptr;
}

// A new reference to the module, or null with the error printed.
PyObject *importModule(const char *dotted) {
  PyObject *name = Py_BuildValue("s", dotted);
  PyObject *module = name ? PyImport_Import(name) : nullptr;
  Py_XDECREF(name);
  if (!module) PyErr_Print();
  return module;
}

// object.name.method(*args): a new reference to the result, or null with
// the error printed. args is not stolen and may be null for no arguments.
PyObject *callClassMethod(PyObject *module, const char *className, const char *method, PyObject *args) {
  PyObject *cls = module ? PyObject_GetAttrString(module, className) : nullptr;
  PyObject *bound = cls ? PyObject_GetAttrString(cls, method) : nullptr;
  PyObject *empty = args ? nullptr : PyTuple_New(0);
  PyObject *result = bound && (args || empty) ? PyObject_CallObject(bound, args ? args : empty) : nullptr;
  if (!result && PyErr_Occurred()) PyErr_Print();
  Py_XDECREF(empty);
  Py_XDECREF(bound);
  Py_XDECREF(cls);
  return result;
}

// UIManager.initialize(plug-in list, False); its result is not looked at.
void initializeUIManager(PyObject *uiManager) {
  PyObject *path = Py_BuildValue("s", pluginListPath().c_str());
  PyObject *args = path ? PyTuple_Pack(2, path, Py_False) : nullptr;
  PyObject *result = args ? callClassMethod(uiManager, "UIManager", "initialize", args) : nullptr;
  if (!args) PyErr_Print();
  Py_XDECREF(result);
  Py_XDECREF(args);
  Py_XDECREF(path);
}

// instance.initRenderer(plug-in mask): false when it raised (or is missing);
// a result of any value, False included, lets start-up go on.
bool initArchiveRenderer(PyObject *instance) {
  const std::string mask = pluginFolder() + "/lumo_*.so";
  PyObject *name = Py_BuildValue("s", "initRenderer");
  PyObject *argument = Py_BuildValue("s", mask.c_str());
  PyObject *result = name && argument ? PyObject_CallMethodObjArgs(instance, name, argument, nullptr) : nullptr;
  if (!result) PyErr_Print();
  const bool ok = result != nullptr;
  Py_XDECREF(result);
  Py_XDECREF(argument);
  Py_XDECREF(name);
  return ok;
}

// The signal that asked the program to end.
int waitForQuit(const sigset_t &quit) {
  for (;;) {
    int signal = 0;
    const int rc = ::sigwait(&quit, &signal);
    if (rc == 0) return signal;
    if (rc != EINTR) return 0;
  }
}

} // namespace

int main(int argc, char **argv) {
  // The quit signals reach only sigwait below: blocked before the core or
  // Python start a thread, so every thread inherits the mask.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGINT);
  sigaddset(&quit, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);

  LUtils::lumoInit(1, nullptr);
  if (!startPython(argc, argv)) return 1;
  // From here the main thread holds the interpreter lock.
  if (!loadFrontEndModule()) {
    printLine("Unable to load PyLumo");
    return 1;
  }
  PyObject *lumorender = importModule("Tormak.lumorender");
  PyObject *uiManager = importModule("Tormak.UIManager");
  if (uiManager) initializeUIManager(uiManager);
  PyObject *instance =
      lumorender ? callClassMethod(lumorender, "LumoArchiveRenderer", "getInstance", nullptr) : nullptr;
  if (!instance || instance == Py_None) {
    printLine("Failed to create LumoArchiveRenderer");
    return 1;
  }
  if (!initArchiveRenderer(instance)) {
    printLine("Failed to initialize LumoArchiveRenderer");
    return 1;
  }
  PyObject *rendererObject = PyObject_GetAttrString(instance, "lumo_renderer");
  if (!rendererObject) PyErr_Clear();
  BasicLumoRenderer *renderer = rendererObject ? convertBasicLumoRenderer(rendererObject) : nullptr;
  if (!renderer) {
    printLine("Failed to extract BasicLumoRenderer");
    return 1;
  }

  auto slave = std::make_unique<TmkLumoCore::XMLDRSlave>(instance, renderer, LUtils::kLumoDRPort);
  if (!slave->serverStarted()) {
    printLine("Failed to start the render server");
    return 1;
  }
  printLine("Successfully initialized spawner. Waiting for jobs...");
  PyThreadState *state = PyEval_SaveThread();
  waitForQuit(quit);
  // The server stops first, without the lock: a job that ends meanwhile
  // takes it in its hooks.
  slave.reset();
  PyEval_RestoreThread(state);

  Py_DECREF(rendererObject);
  Py_DECREF(instance);
  Py_XDECREF(uiManager);
  Py_XDECREF(lumorender);
  Py_Finalize();
  LUtils::lumoDone();
  return 0;
}
