// PyLumo: the preview renderer and its collector, region and progress
// callbacks; the collector's operations come from a Python subclass.
#include "frontend/preview/preview_renderer.h"
#include "python/pylumo.h"

namespace pylumo {

using namespace LUtils;
using TmkLumoCore::AdvancedPluginRenderer;
using TmkLumoCore::PreviewOutputCollector;
using TmkLumoCore::PreviewRegionDoneCallback;
using TmkLumoCore::PreviewRenderer;
using TmkLumoCore::PreviewRenderProgressCallback;

namespace {

// Calls the Python reimplementation on the calling thread under the
// interpreter lock; a raised error is printed and the answer is 0.
template <class R, class... A> R callCollector(const PreviewOutputCollector *self, const char *name, A... args) {
  py::gil_scoped_acquire gil;
  try {
    py::function f = py::get_override(self, name);
    if (!f) return R();
    py::object result = f(args...);
    if constexpr (!std::is_void_v<R>) return result.cast<R>();
  } catch (py::error_already_set &e) {
    e.restore();
    PyErr_Print();
  } catch (py::cast_error &) {
    PyErr_Clear();
  }
  if constexpr (!std::is_void_v<R>) return R();
}

class PyCollector : public PreviewOutputCollector {
public:
  void init(int w, int h) override { callCollector<void>(this, "init", w, h); }
  void setAbort(int flag) override { callCollector<void>(this, "setAbort", flag); }
  int getAbort() override { return callCollector<int>(this, "getAbort"); }
  void clearPixel(int x, int y) override { callCollector<void>(this, "clearPixel", x, y); }
  void setPixel(int x, int y, const Color &c) override { callCollector<void>(this, "setPixel", x, y, c); }
  void updateImage() override { callCollector<void>(this, "updateImage"); }
  void updateRect(int x0, int y0, int x1, int y1) override { callCollector<void>(this, "updateRect", x0, y0, x1, y1); }
};

class PyPreviewRenderer : public PreviewRenderer {};

template <class T> T *orNull(py::object o) { return o.is_none() ? nullptr : o.cast<T *>(); }

} // namespace

void bindPreview(py::module_ &m, LUtilsClass &lutils) {
  py::class_<PreviewOutputCollector, PyCollector>(m, "PreviewOutputCollector")
      .def(py::init<>())
      .def("init", &PreviewOutputCollector::init)
      .def("setAbort", &PreviewOutputCollector::setAbort)
      .def("getAbort", &PreviewOutputCollector::getAbort)
      .def("clearPixel", &PreviewOutputCollector::clearPixel)
      .def("setPixel", &PreviewOutputCollector::setPixel)
      .def("updateImage", &PreviewOutputCollector::updateImage)
      .def("updateRect", &PreviewOutputCollector::updateRect);

  py::class_<RegionDoneCallback, std::unique_ptr<RegionDoneCallback, py::nodelete>>(lutils, "RegionDoneCallback");
  py::class_<PreviewRegionDoneCallback, RegionDoneCallback, std::unique_ptr<PreviewRegionDoneCallback>>(
      m, "PreviewRegionDoneCallback")
      .def(py::init<>());

  py::class_<PreviewRenderProgressCallback, ProgressCallback, std::unique_ptr<PreviewRenderProgressCallback>>(
      m, "PreviewRenderProgressCallback")
      .def(py::init<>())
      .def("CheckForAbort", &PreviewRenderProgressCallback::CheckForAbort)
      .def("GetAbort", &PreviewRenderProgressCallback::GetAbort)
      .def("SetAbort", &PreviewRenderProgressCallback::SetAbort)
      .def("GetDone", &PreviewRenderProgressCallback::GetDone)
      .def("SetDone", &PreviewRenderProgressCallback::SetDone);

  py::class_<PreviewRenderer, AdvancedPluginRenderer>(m, "PreviewRenderer", py::multiple_inheritance())
      .def(py::init([]() { return std::unique_ptr<PreviewRenderer>(new PyPreviewRenderer); }))
      .def(
          "init",
          [](PreviewRenderer &self, py::object collector, py::object regions, py::object progress) {
            self.init(orNull<PreviewOutputCollector>(collector), orNull<PreviewRegionDoneCallback>(regions),
                      orNull<PreviewRenderProgressCallback>(progress));
          },
          py::arg("collector"), py::arg("regions") = py::none(), py::arg("progress") = py::none(),
          py::keep_alive<1, 2>(), py::keep_alive<1, 3>(), py::keep_alive<1, 4>())
      .def("render", [](PreviewRenderer &self) {
        py::gil_scoped_release release;
        self.render();
        return 0;
      });
}

} // namespace pylumo
