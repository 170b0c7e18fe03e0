// PyLumo: the plug-in object model (objects, plug-ins, interfaces,
// descriptors, hosts), the core's plug-in types that Python only passes on,
// the texture interfaces and the plain plug-in manager.
#include "lumo/param_type_rules.h"
#include "lumo/parameter_list.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "lumo/plugin_list.h"
#include "lumo/scene_message.h"
#include "python/pylumo.h"
#include "utils/messages/progress_callback.h"
#include "utils/params/texture_interfaces.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace pylumo {

using namespace LUtils;
using TmkLumoCore::PluginLifetime;

namespace {

// A matrix texture: no native class has this interface; Python sees the type.
struct TextureMatrixInterface {};

// A plain plug-in manager of newDefaultPluginManager. Its plug-ins are
// native only, so a deleteAll or unloadAll needs no wrapper to die; the
// manager itself goes with deleteDefaultPluginManager or the wrapper.
class PluginManagerHandle : public PluginBase, public PluginLifetime {
public:
  explicit PluginManagerHandle(PluginManager *m) : manager(m) {}
  ~PluginManagerHandle() override { release(); }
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

private:
  PluginManager *manager;
};

PluginInterface *newInterfaceOf(py::handle self, uint64_t id) { return nativeOf(self)->newInterface(id); }

std::unique_ptr<Plugin> copyPlugin(const Plugin &other) {
  auto p = std::make_unique<Plugin>();
  if (other.getName()) p->setName(other.getName());
  p->setInstanceId(other.getInstanceId());
  return p;
}

int setParameterOf(LumoPluginInterfaceRef &self, py::object param) { return self.setParameter(std::move(param)); }

// No result: what was loaded and what failed reach the progress callback.
void loadLibrary(PluginManagerHandle &h, const std::string &mask, py::object host, py::object progress) {
  h.get()->loadLibrary(mask.c_str(), orNull<PluginHost>(host), orNull<ProgressCallback>(progress));
}

void newPlugin(PluginManagerHandle &h, const std::string &type, py::object host, uint64_t id) {
  h.get()->newPlugin(type.c_str(), orNull<PluginHost>(host), id);
}

int unloadAll(PluginManagerHandle &h, py::object host) {
  h.invalidate();
  return h.get()->unloadAll(orNull<PluginHost>(host));
}

void deleteAll(PluginManagerHandle &h) {
  h.invalidate();
  h.get()->deleteAll();
}

// The names of the type's parameters a value may be set on (its outputs
// left out), in their order.
py::list parameterNames(PluginRef &self) {
  py::list names;
  LumoParameterList *list = self.lumo()->getParameterList();
  LumoParameterListDesc *desc = list ? list->getDesc() : nullptr;
  for (int i = 0; desc && i < desc->getNumParams(); ++i)
    if (!desc->isOutputParam(i)) names.append(py::str(desc->getParamName(i)));
  return names;
}

// The scene-file name of the parameter's declared type; None for a name the
// type does not have.
py::object parameterTypeName(PluginRef &self, const std::string &name) {
  LumoParameterList *list = self.lumo()->getParameterList();
  LumoParameterListDesc *desc = list ? list->getDesc() : nullptr;
  const int i = desc ? desc->findParam(name.c_str()) : -1;
  const char *type = i >= 0 ? paramTypeName(desc->getParamType(i)) : nullptr;
  return type ? py::object(py::str(type)) : py::object(py::none());
}

// Whether the parameter names a file the instance reads as it renders.
bool parameterIsInputFile(PluginRef &self, const std::string &name) {
  LumoParameterList *list = self.lumo()->getParameterList();
  LumoParameterListDesc *desc = list ? list->getDesc() : nullptr;
  return desc && desc->isInputFile(desc->findParam(name.c_str()));
}

// What the render will make of the value set for the parameter, by the
// range and finiteness rules of its table entry: None when it enters as it
// is, else ("clamped" or "refused", the warning's text). With reported the
// caller tells the user (with the scene file's line): the render does not
// warn of it again.
py::object parameterValueFinding(PluginRef &self, const std::string &name, bool reported) {
  LumoParameterList *list = self.lumo()->getParameterList();
  LumoParameterListDesc *desc = list ? list->getDesc() : nullptr;
  const int i = desc ? desc->findParam(name.c_str()) : -1;
  if (i < 0) return py::none();
  char text[512];
  const ValueFinding finding = list->checkValue(i, 0.0, text, int(sizeof text), reported);
  if (finding == valueKept) return py::none();
  return py::make_tuple(finding == valueClamped ? "clamped" : "refused", py::str(text));
}

// Python sees these types and hands them on; nothing of theirs is called.
template <class T, class... Bases> void opaque(py::handle scope, const char *name) {
  py::class_<T, Bases...>(scope, name);
}

} // namespace

PluginBase *nativeOf(py::handle o) {
  if (o.is_none()) return nullptr;
  if (py::isinstance<PluginRef>(o)) return o.cast<PluginRef &>().lumo();
  if (py::isinstance<PluginManagerHandle>(o)) return o.cast<PluginManagerHandle &>().get();
  if (!py::isinstance<PluginBase>(o)) throw py::type_error("a plug-in object or None is needed");
  return o.cast<PluginBase *>();
}

LumoPlugin *PluginRef::lumo() {
  if (!plugin_ || !token_ || !token_->alive())
    throw std::runtime_error("the plug-in no longer exists: its manager deleted its plug-ins");
  return plugin_;
}

int PluginRef::setParameter(py::object param) {
  if (param.is_none()) return 0;
  auto *p = param.cast<LumoPluginParameter *>();
  LumoPlugin *plugin = lumo();
  int index = -1;
  LumoParameterList *list = plugin->getParameterList();
  if (list && list->checkParameter(p, &index) == paramWrongType) {
    // A value of the wrong type is a mistake of the caller's, said as such.
    const char *given = paramTypeName(p->getType(0, 0.0));
    const char *wanted = paramTypeName(list->getDesc()->getParamType(index));
    const std::string text = std::string("a value of type ") + (given ? given : "(unknown)") +
                             ", where the parameter is of type " + (wanted ? wanted : "(unknown)");
    const std::string id = std::to_string(plugin->getInstanceId());
    MessagePlace where;
    where.pluginType = plugin->getTypeName();
    where.instance = id.c_str();
    where.parameter = p->getName();
    throw py::type_error(sceneMessage(where, text.c_str()));
  }
  const int r = plugin->setParameter(p);
  // The plug-in keeps the pointer: the parameter lives as long.
  if (r) token_->keep(param.ptr());
  return r;
}

void bindPlugins(py::module_ &m, LUtilsClass &lutils) {
  py::class_<PluginBase>(m, "PluginBase")
      .def(py::init<>())
      .def(py::init<const PluginBase &>())
      // The interface belongs to the object, which it keeps alive.
      .def("newInterface", &newInterfaceOf, py::return_value_policy::reference, py::keep_alive<0, 1>());
  py::class_<Plugin, PluginBase>(m, "Plugin").def(py::init<>()).def(py::init(&copyPlugin));
  opaque<PluginInterface>(m, "PluginInterface");
  opaque<PluginDesc>(m, "PluginDesc");
  opaque<PluginHost>(m, "PluginHost");
  opaque<PluginLibDesc>(m, "PluginLibDesc");
  opaque<LumoPluginDesc, PluginDesc>(lutils, "LumoPluginDesc");
  opaque<LumoPluginHost>(lutils, "LumoPluginHost");
  opaque<LumoParameterList>(lutils, "LumoParameterList");
  opaque<LumoParameterListDesc>(lutils, "LumoParameterListDesc");
  opaque<LumoPluginList>(lutils, "LumoPluginList");
  opaque<TextureInterface>(lutils, "TextureInterface");
  opaque<TextureIntInterface>(lutils, "TextureIntInterface");
  opaque<TextureFloatInterface>(lutils, "TextureFloatInterface");
  opaque<TextureVectorInterface>(lutils, "TextureVectorInterface");
  opaque<TextureMatrixInterface>(lutils, "TextureMatrixInterface");
  opaque<TextureTransformInterface>(lutils, "TextureTransformInterface");

  py::class_<LumoPluginInterfaceRef, PluginInterface>(lutils, "LumoPluginInterface")
      .def("setParameter", &setParameterOf, py::arg("value"),
           "Sets a parameter to a LUtils.Def...Param value, named by the value; 1 when the plug-in took it, 0 when "
           "it has no such parameter. The plug-in keeps the value.");
  py::class_<PluginRef, Plugin, LumoPluginInterfaceRef>(lutils, "LumoPlugin")
      .def(
          "getTypeName", [](PluginRef &self) { return std::string(self.lumo()->getTypeName()); },
          "The plug-in's type name (\"GeomSphere\").")
      .def(
          "getInstanceId", [](PluginRef &self) { return self.lumo()->getInstanceId(); },
          "The plug-in's instance id in its manager.")
      .def(
          "getName",
          [](PluginRef &self) -> py::object {
            const char *name = self.lumo()->getName();
            return name ? py::str(name) : py::object(py::none());
          },
          "The plug-in's own instance name, which its messages give (None until set).")
      .def(
          "setName", [](PluginRef &self, const std::string &name) { self.lumo()->setName(name.c_str()); },
          py::arg("name"), "Sets the plug-in's own instance name, which its messages give.")
      .def("parameterNames", &parameterNames,
           "The names of the parameters a value may be set on (outputs left out), in their order.")
      .def("parameterTypeName", &parameterTypeName, py::arg("name"),
           "The scene-file name of the parameter's type (\"paramtype_float\"), or None for a name the type lacks.")
      .def("parameterIsInputFile", &parameterIsInputFile, py::arg("name"),
           "Whether the parameter names a file the plug-in reads as it renders.")
      .def("parameterValueFinding", &parameterValueFinding, py::arg("name"), py::arg("reported") = false,
           "None when the parameter's value is within its range, else (\"clamped\" or \"refused\", the warning's "
           "text); with reported the caller tells the user, and the render does not warn of it again.")
      .def("__eq__", [](PluginRef &a, PluginRef &b) { return a.lumo() == b.lumo(); });

  py::class_<PluginManagerHandle, PluginBase>(m, "PluginManager")
      .def("deleteAll", &deleteAll, "Deletes every plug-in of the manager.")
      .def("loadLibrary", &loadLibrary, py::arg("mask"), py::arg("host") = py::none(), py::arg("progress") = py::none(),
           "Loads every plug-in library matching mask (a folder and a file pattern); True when one loaded.")
      .def("newPlugin", &newPlugin, py::arg("type"), py::arg("host"), py::arg("id"),
           "Makes a plug-in of the type name with the instance id (0: the next one).")
      .def("unloadAll", &unloadAll, py::arg("host") = py::none(),
           "Deletes the plug-ins and unloads every library; 1 when all were unloaded.");
  m.def(
      "newDefaultPluginManager", []() { return std::make_unique<PluginManagerHandle>(newDefaultPluginManager()); },
      "A new plain PluginManager; deleteDefaultPluginManager(manager) deletes it and its plug-ins.");
  m.def(
      "deleteDefaultPluginManager",
      [](py::object handle) {
        if (handle.is_none()) return;
        handle.cast<PluginManagerHandle &>().release();
      },
      py::arg("manager"), "Deletes a manager of newDefaultPluginManager and its plug-ins; None does nothing.");
  m.def(
      "getLumoPlugin",
      [](py::object plugin) -> py::object {
        if (plugin.is_none() || !py::isinstance<PluginRef>(plugin)) return py::none();
        plugin.cast<PluginRef &>().lumo();
        return plugin;
      },
      py::arg("plugin"), "The renderer plug-in (LUtils.LumoPlugin) an object is, or None for anything else.");
}

} // namespace pylumo
