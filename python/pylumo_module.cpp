// PyLumo: the module, its start and stop of the core, and the two exported
// conversions of renderer objects for native code.
#include <QApplication>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/progress/simplified_progress_callback.h"
#include "frontend/renderer/qt_render_event_pump.h"
#include "lumo/lumo_init.h"
#include "python/pylumo.h"

namespace pylumo {
namespace {

bool theNotStarted = true;
bool theNotStopped = true;
std::unique_ptr<std::ostringstream> theMessages;
std::unique_ptr<TmkLumoCore::OStreamProgressCallback> theDefaultProgress;

// Whether an X server answers at $DISPLAY, asked through the library Qt's
// xcb platform is built on (absent: no X display to speak of).
bool xDisplayAnswers() {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  void *xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void *(*)(const char *, int *);
  using HasError = int (*)(void *);
  using Disconnect = void (*)(void *);
  auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
  bool answers = false;
  if (connect && hasError && disconnect) {
    void *c = connect(nullptr, nullptr);
    answers = c && hasError(c) == 0;
    if (c) disconnect(c);
  }
  ::dlclose(xcb);
  return answers;
}

// The application Python code did not make (the host's UI normally does).
// Without a display it draws offscreen; a platform asked for that cannot
// start raises, where Qt would end the process.
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  const char *asked = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = asked ? asked : "";
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasWayland = wayland && *wayland;
  bool offscreen = false;
  if (platform.empty()) offscreen = !hasWayland && !xDisplayAnswers();
  else if (platform.compare(0, 3, "xcb") == 0 && !xDisplayAnswers())
    throw std::runtime_error("init_lumo: QT_QPA_PLATFORM is \"" + platform +
                             "\" but no X display answers at DISPLAY; unset it to draw offscreen");
  static int argc = 1;
  static char name[] = "PyLumo", option[] = "-platform", value[] = "offscreen";
  static char *argv[] = {name, option, value, nullptr};
  if (offscreen) argc = 3;
  new QApplication(argc, argv);
}

} // namespace
} // namespace pylumo

using namespace pylumo;

PYBIND11_MODULE(PyLumo, m) {
  // Python's renders wait on the GUI thread, whose Qt events they serve.
  TmkLumoCore::installQtRenderEventPump();
  LUtilsClass lutils(m, "LUtils");
  bindValues(m, lutils);
  bindFunctions(m, lutils);
  bindPlugins(m, lutils);
  bindParamInfo(m, lutils);
  bindParams(m, lutils);
  bindAnimated(m, lutils);
  bindChannels(m, lutils);
  bindManagers(m, lutils);
  bindLights(m, lutils);
  bindProgress(m, lutils);
  bindPreview(m, lutils);
  bindMessages(m, lutils);

  m.def(
      "init_lumo",
      [](const std::string &) {
        if (!theNotStarted) return true;
        ensureApplication();
        theMessages = std::make_unique<std::ostringstream>();
        theDefaultProgress = std::make_unique<TmkLumoCore::OStreamProgressCallback>(theMessages.get());
        TmkLumoCore::BasicLumoRenderer::setDefaultProgress(theDefaultProgress.get());
        LUtils::lumoInit(0, &QtGuiHandler::instance());
        theNotStarted = false;
        return true;
      },
      py::arg("title"),
      "Starts the core with the Qt window toolkit (making a Qt application when there is none) and answers True; "
      "a second call does nothing. title names the caller.");
  // Renders still running when the interpreter exits are stopped first.
  py::module_::import("atexit").attr("register")(py::cpp_function([] { stopAllRenders(); }));
  m.def(
      "done_lumo",
      [](const std::string &) {
        if (!theNotStopped) return;
        LUtils::lumoDone();
        theNotStopped = false;
      },
      py::arg("title"), "Shuts the core down, once a process; title names the caller.");
  bindDocs(m, lutils);
}

extern "C" {

__attribute__((visibility("default"))) TmkLumoCore::BasicLumoRenderer *ConvertBasicLumoRendererFromPython(PyObject *o) {
  if (!o || o == Py_None) return nullptr;
  try {
    py::handle h(o);
    if (!py::isinstance<TmkLumoCore::BasicLumoRenderer>(h)) return nullptr;
    return h.cast<TmkLumoCore::BasicLumoRenderer *>();
  } catch (...) {
    PyErr_Clear();
    return nullptr;
  }
}

__attribute__((visibility("default"))) PyObject *ConvertBasicLumoRendererToPython(TmkLumoCore::BasicLumoRenderer *r) {
  if (!r) {
    Py_INCREF(Py_None);
    return Py_None;
  }
  try {
    return py::cast(r, py::return_value_policy::reference).release().ptr();
  } catch (...) {
    PyErr_Clear();
    return nullptr;
  }
}

} // extern "C"
