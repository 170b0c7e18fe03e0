// render_slave: the console program that turns a machine into a
// distributed-render slave. It starts the core without a GUI, embeds Python
// with the extension's package, lets the package make the renderer, serves
// jobs through one XMLDRSlave and ends on SIGINT or SIGTERM.
//
// Its pieces are found relative to its own file (slave_layout.h): beside it,
// or in the build tree's and an installed tree's lib/python, plugins and
// lib/lumo/plugins. Its options: --port N (else distributed.conf's port,
// else 20211; 0 takes any free port) and --help; the other arguments become
// Python's sys.argv. Exit code 0 after a quit signal, 1 when start-up fails,
// every failure printed with its cause.
#include <Python.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bindings/rbpybridge/bridge_paths.h"
#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/dr/xml_dr_slave.h"
#include "lumo/dr_settings.h"
#include "lumo/lumo_init.h"
#include "lumo/transport.h"
#include "slave/slave_layout.h"

using TmkLumoCore::BasicLumoRenderer;
using TmkLumoCore::findSlaveLayout;
using TmkLumoCore::SlaveLayout;

namespace {

// The front-end module's file name: "PyLumo" and the interpreter's
// extension suffix, as the build names it.
const char *const kFrontEndModule = LUMO_FRONTEND_MODULE_FILE;
// This interpreter's own library folders, as its configuration names them.
const char *const kPythonStdlib = LUMO_PYTHON_STDLIB;
const char *const kPythonDynload = LUMO_PYTHON_DYNLOAD;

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

const SlaveLayout &layout() {
  static const SlaveLayout found =
      findSlaveLayout(programFolder(), kFrontEndModule, TmkLumoCore::PythonHomeIn(TmkLumoCore::CommonDataFolder()),
                      kPythonStdlib, kPythonDynload);
  return found;
}

// The program's own options, taken out of the arguments that Python gets.
struct Options {
  int port = -1; // -1: the settings' port
  bool help = false;
  std::string error;
  std::vector<char *> pythonArgs;
};

bool parsePort(const char *text, int &port) {
  char *end = nullptr;
  errno = 0;
  const long value = text && *text ? std::strtol(text, &end, 10) : -1;
  if (errno || !end || *end || value < 0 || value > 65535) return false;
  port = int(value);
  return true;
}

Options parseOptions(int argc, char **argv) {
  Options o;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i > 0 && (a == "--help" || a == "-h")) {
      o.help = true;
    } else if (i > 0 && (a == "--port" || a.rfind("--port=", 0) == 0)) {
      const char *value = a == "--port" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 7;
      if (!parsePort(value, o.port)) o.error = std::string("bad --port value \"") + (value ? value : "") + "\" (0 to 65535)";
    } else {
      o.pythonArgs.push_back(argv[i]);
    }
  }
  return o;
}

const char *const kUsage =
    "usage: render_slave [--port N] [ARG...]\n"
    "Serves distributed-render jobs until SIGINT or SIGTERM. --port N listens on port N (0: any free port;\n"
    "default: the \"port\" line of ~/.config/lumo/distributed.conf, else 20211). Other arguments go to\n"
    "Python's sys.argv.\n";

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

// The interpreter with the program's arguments as sys.argv and the layout's
// search path (the embedded installation's home, DLLS, Lib and
// Lib/site-packages, or this interpreter's own library; then the module
// folder). Isolated: no PYTHON* variables, no user folders, no site module
// (which would add folders), and the quit signals stay the program's.
bool startPython(int argc, char **argv) {
  PyPreConfig preConfig;
  PyPreConfig_InitIsolatedConfig(&preConfig);
  preConfig.utf8_mode = 1;
  if (failed(Py_PreInitialize(&preConfig))) return false;

  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.site_import = 0;
  config.install_signal_handlers = 0;
  const std::string &home = layout().pythonHome;
  const std::string self = programPath();
  bool ok = !failed(PyConfig_SetBytesArgv(&config, argc, argv)) &&
            !failed(PyConfig_SetBytesString(&config, &config.home, home.c_str())) &&
            (self.empty() || !failed(PyConfig_SetBytesString(&config, &config.executable, self.c_str())));
  config.module_search_paths_set = 1;
  for (const std::string &folder : layout().searchPath) ok = ok && appendPath(config.module_search_paths, folder);
  ok = ok && !failed(Py_InitializeFromConfig(&config));
  PyConfig_Clear(&config);
  return ok;
}

// False with the reason in why.
bool loadFrontEndModule(std::string &why) {
  if (layout().moduleFolder.empty()) {
    why = std::string("no ") + kFrontEndModule + " in";
    for (const std::string &folder : layout().moduleCandidates) why += " " + folder;
    return false;
  }
  const std::string file = layout().moduleFolder + "/" + kFrontEndModule;
  void *library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char *error = ::dlerror();
    why = error ? error : file + ": cannot be loaded";
    return false;
  }
  convertBasicLumoRenderer =
      reinterpret_cast<ConvertFromPython>(::dlsym(library, "ConvertBasicLumoRendererFromPython"));
  if (!convertBasicLumoRenderer) why = file + ": no ConvertBasicLumoRendererFromPython";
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
  PyObject *path = Py_BuildValue("s", layout().pluginList.c_str());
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
  const std::string mask = layout().pluginFolder + "/lumo_*.so";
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

// The line of a start-up failure and its cause.
int failStart(const char *line, const std::string &cause) {
  printLine((std::string(line) + (cause.empty() ? "" : ": " + cause)).c_str());
  return 1;
}

// The port to serve: the option, else the settings file's (whose faults are
// printed, the good lines applying).
int servePort(const Options &options) {
  const std::string path = LUtils::drSettingsPath();
  LUtils::LumoDRSettings settings;
  std::vector<std::string> faults;
  LUtils::readDRSettings(path.c_str(), settings, &faults);
  for (const std::string &fault : faults) printLine((fault + " (line ignored)").c_str());
  return options.port >= 0 ? options.port : settings.port;
}

} // namespace

int main(int argc, char **argv) {
  Options options = parseOptions(argc, argv);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "render_slave: %s\n%s", options.error.c_str(), kUsage);
    return 1;
  }
  const int port = servePort(options);

  // The quit signals reach only sigwait below: blocked before the core or
  // Python start a thread, so every thread inherits the mask.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGINT);
  sigaddset(&quit, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);

  LUtils::lumoInit(1, nullptr);
  if (!startPython(int(options.pythonArgs.size()), options.pythonArgs.data())) return 1;
  // From here the main thread holds the interpreter lock.
  std::string why;
  if (!loadFrontEndModule(why)) return failStart("Unable to load PyLumo", why);
  PyObject *lumorender = importModule("Tormak.lumorender");
  PyObject *uiManager = importModule("Tormak.UIManager");
  if (uiManager) initializeUIManager(uiManager);
  PyObject *instance =
      lumorender ? callClassMethod(lumorender, "LumoArchiveRenderer", "getInstance", nullptr) : nullptr;
  if (!instance || instance == Py_None)
    return failStart("Failed to create LumoArchiveRenderer", lumorender ? "" : "Tormak.lumorender did not import");
  if (!initArchiveRenderer(instance)) return failStart("Failed to initialize LumoArchiveRenderer", "");
  PyObject *rendererObject = PyObject_GetAttrString(instance, "lumo_renderer");
  if (!rendererObject) PyErr_Clear();
  BasicLumoRenderer *renderer = rendererObject ? convertBasicLumoRenderer(rendererObject) : nullptr;
  if (!renderer)
    return failStart("Failed to extract BasicLumoRenderer",
                     rendererObject ? "lumo_renderer is not a BasicLumoRenderer" : "no lumo_renderer attribute");

  auto slave = std::make_unique<TmkLumoCore::XMLDRSlave>(instance, renderer, port);
  if (!slave->serverStarted()) {
    // The core's reason went out through the slave's progress callback; the
    // line repeats it.
    return failStart("Failed to start the render server", slave->startError());
  }
  printLine(("Render slave listening on port " + std::to_string(LUtils::drServerPort())).c_str());
  printLine("Successfully initialized spawner. Waiting for jobs...");
  PyThreadState *state = PyEval_SaveThread();
  const int signal = waitForQuit(quit);
  printLine(signal == SIGINT ? "Render slave stopping (SIGINT)" : "Render slave stopping (SIGTERM)");
  // The job in progress is aborted and the server stops first, without the
  // lock: a job that ends meanwhile takes it in its hooks.
  slave->stop();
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
