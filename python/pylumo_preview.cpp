// PyLumo: the preview renderer and its collector, region and progress
// callbacks; the collector's operations come from a Python subclass.
#include "frontend/preview/preview_renderer.h"
#include "python/pylumo.h"
#include "python/pylumo_override.h"

namespace pylumo {

using namespace LUtils;
using TmkLumoCore::AdvancedPluginRenderer;
using TmkLumoCore::PreviewOutputCollector;
using TmkLumoCore::PreviewRegionDoneCallback;
using TmkLumoCore::PreviewRenderer;
using TmkLumoCore::PreviewRenderProgressCallback;

namespace {

// The operations come from a Python subclass, called on the calling
// thread (render threads for setPixel and updateRect); without
// one they do nothing and getAbort answers 0.
class PyCollector : public PreviewOutputCollector {
public:
  void init(int w, int h) override { overrideCall(self(), "init", w, h); }
  void setAbort(int flag) override { overrideCall(self(), "setAbort", flag); }
  int getAbort() override {
    // Starts at 0 so the answer is still "no abort" when overrideResult finds no Python getAbort
    // to write a value through the pointer.
    int abort = 0;
    overrideResult(&abort, self(), "getAbort");
    return abort;
  }
  void clearPixel(int x, int y) override { overrideCall(self(), "clearPixel", x, y); }
  void setPixel(int x, int y, const Color &c) override { overrideCall(self(), "setPixel", x, y, c); }
  void updateImage() override { overrideCall(self(), "updateImage"); }
  void updateRect(int x0, int y0, int x1, int y1) override { overrideCall(self(), "updateRect", x0, y0, x1, y1); }

private:
  // Gives the override helpers this object as its bound base class, the type that bindPreview
  // registers with Python.
  const PreviewOutputCollector *self() const { return this; }
};

// Adds nothing to its base and is not registered itself: the factory in bindPreview creates it and
// hands it to Python as a PreviewRenderer.
class PyPreviewRenderer : public PreviewRenderer {};

} // namespace

// pybind11 refuses a class whose base it does not know yet, so ProgressCallback, which
// bindProgress registers, and AdvancedPluginRenderer must both be registered before this runs.
void bindPreview(py::module_ &m, LUtilsClass &lutils) {
  // A copy is a new object in its first state, as for the callbacks.
  py::class_<PreviewOutputCollector, PyCollector> collector(m, "PreviewOutputCollector");
  initAbstract<PyCollector>(collector);
  // These point at the virtual methods of the base, so a Python call of an operation the subclass
  // lacks goes through PyCollector and ends there without effect.
  collector.def("init", &PreviewOutputCollector::init)
      .def("setAbort", &PreviewOutputCollector::setAbort)
      .def("getAbort", &PreviewOutputCollector::getAbort)
      .def("clearPixel", &PreviewOutputCollector::clearPixel)
      .def("setPixel", &PreviewOutputCollector::setPixel)
      .def("updateImage", &PreviewOutputCollector::updateImage)
      .def("updateRect", &PreviewOutputCollector::updateRect);

  // With the nodelete holder a wrapper of the bare interface does not destroy its object, and no
  // constructor is bound. The derived class below has an owning holder and needs this registration
  // to come first.
  py::class_<RegionDoneCallback, std::unique_ptr<RegionDoneCallback, py::nodelete>>(lutils, "RegionDoneCallback");
  py::class_<PreviewRegionDoneCallback, RegionDoneCallback, std::unique_ptr<PreviewRegionDoneCallback>>(
      m, "PreviewRegionDoneCallback")
      .def(py::init<>())
      .def(initFresh<PreviewRegionDoneCallback>());

  py::class_<PreviewRenderProgressCallback, ProgressCallback, std::unique_ptr<PreviewRenderProgressCallback>>(
      m, "PreviewRenderProgressCallback")
      .def(py::init<>())
      .def(initFresh<PreviewRenderProgressCallback>())
      .def("CheckForAbort", &PreviewRenderProgressCallback::CheckForAbort)
      .def("GetAbort", &PreviewRenderProgressCallback::GetAbort)
      .def("SetAbort", &PreviewRenderProgressCallback::SetAbort)
      .def("GetDone", &PreviewRenderProgressCallback::GetDone)
      .def("SetDone", &PreviewRenderProgressCallback::SetDone);

  // multiple_inheritance tells pybind11 that the C++ class has more bases than the one listed, so
  // that it does not take a pointer to the object and a pointer to its base as the same address.
  py::class_<PreviewRenderer, AdvancedPluginRenderer>(m, "PreviewRenderer", py::multiple_inheritance())
      .def(py::init([]() { return std::unique_ptr<PreviewRenderer>(new PyPreviewRenderer); }))
      .def(
          "init",
          [](PreviewRenderer &self, py::object collector, py::object regions, py::object progress) {
            // The renderer receives plain pointers, so the keep_alive policies below tie each
            // argument's lifetime to the renderer's wrapper (1 is self, 2 to 4 the arguments).
            // After a second init the objects of the first also stay until the renderer goes.
            self.init(orNull<PreviewOutputCollector>(collector), orNull<PreviewRegionDoneCallback>(regions),
                      orNull<PreviewRenderProgressCallback>(progress));
          },
          py::arg("collector"), py::arg("regions") = py::none(), py::arg("progress") = py::none(),
          py::keep_alive<1, 2>(), py::keep_alive<1, 3>(), py::keep_alive<1, 4>())
      .def("render", [](PreviewRenderer &self) {
        // Render threads call setPixel and updateRect of a Python collector, which needs the GIL.
        // Were it held here while the render waits for those threads, neither side could go on.
        py::gil_scoped_release release;
        self.render();
        // A constant that says nothing of how the render ended. It becomes a Python object only
        // after release has gone out of scope and the GIL is held again.
        return 0;
      });
}

} // namespace pylumo
