// PyLumo: plug-in managers, renderer plug-ins and the renderers.
#include <pybind11/stl.h>

#include "lumo/render_interfaces.h"
#include "frontend/basic/basic_lumo_renderer.h"
#include "python/pylumo.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace pylumo {

using namespace LUtils;
using TmkLumoCore::AdvancedPluginRenderer;
using TmkLumoCore::BasicLumoRenderer;
using TmkLumoCore::PluginLifetime;

namespace {

class PyAdvancedPluginManager : public AdvancedPluginManager, public PluginLifetime {
public:
  ~PyAdvancedPluginManager() override {
    invalidate();
    clear();
  }
};

class PyAdvancedPluginRenderer : public AdvancedPluginRenderer, public PluginLifetime {
public:
  ~PyAdvancedPluginRenderer() override { invalidate(); }
};

// A plain plug-in manager of newDefaultPluginManager.
class PluginManagerHandle : public PyPluginBase, public PluginLifetime {
public:
  explicit PluginManagerHandle(PluginManager *m) : manager(m) {}
  ~PluginManagerHandle() override { release(); }
  PluginBase *native() override { return get(); }
  PluginManager *get() {
    if (!manager) throw std::runtime_error("the plug-in manager was deleted");
    return manager;
  }
  void release() {
    if (!manager) return;
    invalidate();
    deleteDefaultPluginManager(manager);
    manager = nullptr;
  }
  PluginManager *manager;
};

} // namespace

LumoPlugin *PluginRef::lumo() {
  if (!plugin_ || !token_ || !token_->alive())
    throw std::runtime_error("the plug-in no longer exists: its manager deleted its plug-ins");
  return plugin_;
}

PluginLifetime &lifetimeOf(AdvancedPluginManager &m) {
  auto *life = dynamic_cast<PluginLifetime *>(&m);
  if (!life) throw std::runtime_error("a manager without plug-in lifetime");
  return *life;
}

py::object wrapPlugin(LumoPlugin *p, AdvancedPluginManager &m) {
  if (!p) return py::none();
  return py::cast(std::make_unique<PluginRef>(p, lifetimeOf(m).current()));
}

void bindManagers(py::module_ &m, LUtilsClass &lutils) {
  py::class_<PyPluginBase>(m, "PluginBase");
  py::class_<PyPlugin, PyPluginBase>(m, "Plugin");
  py::class_<LumoPluginInterface>(lutils, "LumoPluginInterface");
  py::class_<PluginRef, PyPlugin>(lutils, "LumoPlugin")
      .def("setParameter",
           [](PluginRef &self, py::object param) {
             if (param.is_none()) return 0;
             auto *p = param.cast<LumoPluginParameter *>();
             const int r = self.lumo()->setParameter(p);
             // The plug-in keeps the pointer: the parameter lives as long.
             if (r) self.keep(param);
             return r;
           })
      .def("getTypeName", [](PluginRef &self) { return std::string(self.lumo()->getTypeName()); })
      .def("getInstanceId", [](PluginRef &self) { return self.lumo()->getInstanceId(); })
      .def("__eq__", [](PluginRef &a, PluginRef &b) { return a.native() == b.native(); });

  py::class_<PluginManagerHandle, PyPluginBase>(m, "PluginManager")
      .def("deleteAll",
           [](PluginManagerHandle &h) {
             h.invalidate();
             h.get()->deleteAll();
           })
      .def("loadLibrary",
           [](PluginManagerHandle &h, const std::string &mask) {
             return h.get()->loadLibrary(mask.c_str(), nullptr, nullptr) != nullptr;
           })
      .def("unloadAll", [](PluginManagerHandle &h) {
        h.invalidate();
        return h.get()->unloadAll(nullptr);
      });
  m.def("newDefaultPluginManager", []() { return std::make_unique<PluginManagerHandle>(newDefaultPluginManager()); });
  m.def("deleteDefaultPluginManager", [](py::object handle) {
    if (handle.is_none()) return;
    handle.cast<PluginManagerHandle &>().release();
  });
  m.def("getLumoPlugin", [](py::object plugin) -> py::object {
    if (plugin.is_none() || !py::isinstance<PluginRef>(plugin)) return py::none();
    plugin.cast<PluginRef &>().lumo();
    return plugin;
  });

  py::class_<AdvancedPluginManager>(m, "AdvancedPluginManager")
      .def(py::init([]() { return std::unique_ptr<AdvancedPluginManager>(new PyAdvancedPluginManager); }))
      .def("clear",
           [](AdvancedPluginManager &self) {
             lifetimeOf(self).invalidate();
             self.clear();
           })
      .def("load_library", [](AdvancedPluginManager &self, const std::string &mask) { return self.load_library(mask.c_str()); })
      .def("new_plugin",
           [](AdvancedPluginManager &self, const std::string &type, const std::wstring &name) {
             return wrapPlugin(self.new_plugin(type.c_str(), name), self);
           })
      .def("find_plugin",
           [](AdvancedPluginManager &self, const std::wstring &name) { return wrapPlugin(self.find_plugin(name), self); })
      .def("generate_unique_url", [](AdvancedPluginManager &self) { return self.generate_unique_url(); })
      .def("export_plugman_as_xml", [](AdvancedPluginManager &self, const std::string &path) {
        py::gil_scoped_release release;
        return self.export_plugman_as_xml(path.c_str());
      })
      .def("enum_libraries", [](AdvancedPluginManager &self, const std::string &path) {
        py::gil_scoped_release release;
        return self.enum_libraries(path.c_str());
      });

  py::class_<AdvancedPluginRenderer, AdvancedPluginManager>(m, "AdvancedPluginRenderer", py::multiple_inheritance())
      .def(py::init([]() { return std::unique_ptr<AdvancedPluginRenderer>(new PyAdvancedPluginRenderer); }))
      .def("export_to_lmscene", [](AdvancedPluginRenderer &self, const std::string &path) {
        py::gil_scoped_release release;
        return self.exportScene(path.c_str());
      });

  py::class_<LumoGlobalLightManager>(lutils, "LumoGlobalLightManager");

  py::class_<BasicLumoRenderer, AdvancedPluginRenderer>(m, "BasicLumoRenderer", py::multiple_inheritance())
      .def(py::init<>())
      .def("render", [](BasicLumoRenderer &self) { self.render(); })
      .def("cancel_render",
           [](BasicLumoRenderer &self) {
             // Render threads may need the interpreter lock to finish.
             py::gil_scoped_release release;
             self.cancel_render();
           })
      .def("is_render_finished", &BasicLumoRenderer::is_render_finished)
      .def(
          "set_progress_callback",
          [](BasicLumoRenderer &self, py::object callback) {
            if (callback.is_none()) {
              self.set_progress_callback(nullptr);
              return;
            }
            self.set_progress_callback(callback.cast<TmkLumoCore::SimplifiedProgressCallback *>());
          },
          py::keep_alive<1, 2>())
      .def("set_render_finished_callback",
           [](BasicLumoRenderer &self, py::object callable) { self.set_render_finished_callback(callable.ptr()); })
      .def("setup_vfb",
           [](BasicLumoRenderer &self, py::object parent) {
             self.setup_vfb(parent.is_none() ? nullptr : reinterpret_cast<void *>(parent.cast<uintptr_t>()));
           })
      .def("destroy_vfb", &BasicLumoRenderer::destroy_vfb)
      .def("show_vfb", &BasicLumoRenderer::show_vfb, py::arg("show").noconvert())
      .def("redirect_to_hdc", [](BasicLumoRenderer &self, uintptr_t id) { self.redirect_to_hdc(id); })
      .def("stop_redirect", &BasicLumoRenderer::stop_redirect)
      .def("use_lowThreadPriority", &BasicLumoRenderer::use_lowThreadPriority, py::arg("low").noconvert())
      .def("get_global_light_manager", &BasicLumoRenderer::get_global_light_manager,
           py::return_value_policy::reference_internal)
      .def("setup_dr_client",
           [](BasicLumoRenderer &self) {
             py::gil_scoped_release release;
             self.setup_dr_client();
           })
      .def("set_current_xml_path", &BasicLumoRenderer::set_current_xml_path)
      .def("current_xml_path", &BasicLumoRenderer::current_xml_path);
}

} // namespace pylumo
