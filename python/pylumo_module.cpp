// PyLumo: the module, its start and stop of the core, and the two exported
// conversions of renderer objects for native code.
#include <QApplication>

#include <memory>
#include <sstream>

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/renderer/qt_render_event_pump.h"
#include "frontend/progress/simplified_progress_callback.h"
#include "lumo/lumo_init.h"
#include "python/pylumo.h"

namespace pylumo {
namespace {

bool theNotStarted = true;
bool theNotStopped = true;
std::unique_ptr<std::ostringstream> theMessages;
std::unique_ptr<TmkLumoCore::OStreamProgressCallback> theDefaultProgress;

// The application Python code did not make (the host's UI normally does).
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "PyLumo";
  static char *argv[] = {name, nullptr};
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
  bindParams(m, lutils);
  bindAnimated(m, lutils);
  bindManagers(m, lutils);
  bindLights(m, lutils);
  bindProgress(m, lutils);
  bindPreview(m, lutils);
  bindMessages(m, lutils);

  m.def("init_lumo", [](const std::string &) {
    if (!theNotStarted) return true;
    theMessages = std::make_unique<std::ostringstream>();
    theDefaultProgress = std::make_unique<TmkLumoCore::OStreamProgressCallback>(theMessages.get());
    TmkLumoCore::BasicLumoRenderer::setDefaultProgress(theDefaultProgress.get());
    ensureApplication();
    LUtils::lumoInit(0, &QtGuiHandler::instance());
    theNotStarted = false;
    return true;
  });
  m.def("done_lumo", [](const std::string &) {
    if (!theNotStopped) return;
    LUtils::lumoDone();
    theNotStopped = false;
  });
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
