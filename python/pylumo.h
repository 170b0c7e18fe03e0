// The pieces of the PyLumo module shared by its binding files: the Python
// handles of a manager's renderer plug-ins, the way from a Python plug-in
// object to the native one, names kept alive for parameters, and the binding
// entry points of each file.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "frontend/basic/plugin_lifetime.h"
#include "frontend/pluginmanager/advanced_plugin_manager.h"
#include "lumo/lumo_plugin.h"
#include "lumo/render_interfaces.h"
#include "utils/containers/table.h"

namespace pylumo {

namespace py = pybind11;

// The Python class LUtils: a namespace for the nested types and functions.
struct LUtilsScope {};
using LUtilsClass = py::class_<LUtilsScope>;

// What a Python PluginBase stands for natively: the object itself, or the
// object a handle points at (a manager's plug-in, a plug-in manager); null
// for None. Raises TypeError for an object that is no PluginBase and
// RuntimeError for a handle whose object no longer exists. Native code is
// only ever given this, never a handle.
LUtils::PluginBase *nativeOf(py::handle o);

// Python's LumoPluginInterface: the renderer interface of the plug-in a
// handle points at.
class LumoPluginInterfaceRef : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_LUMO_PLUGIN; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  // The plug-in's setParameter; the plug-in keeps the parameter object
  // alive for as long as it exists.
  virtual int setParameter(py::object param) = 0;
};

// A renderer plug-in of a manager, not owned (Python's LumoPlugin). Its
// manager's clear (also the one after each render) kills the token: every
// use then raises RuntimeError instead of touching a freed plug-in.
class PluginRef : public LUtils::Plugin, public LumoPluginInterfaceRef {
public:
  PluginRef(LUtils::LumoPlugin *p, std::shared_ptr<TmkLumoCore::PluginToken> token)
      : plugin_(p), token_(std::move(token)) {}
  LUtils::LumoPlugin *lumo();
  // Its manager's lifetime, which handles of the plug-ins it links share.
  const std::shared_ptr<TmkLumoCore::PluginToken> &token() const { return token_; }
  int setParameter(py::object param) override;

private:
  LUtils::LumoPlugin *plugin_;
  std::shared_ptr<TmkLumoCore::PluginToken> token_;
};

// The (copy) constructor of a class whose objects have one owner each: a
// new object of the class (Made, its Python-facing subclass) in its first
// state.
template <class T, class Made = T> auto initFresh() {
  return py::init([](const T &) { return new Made; });
}

// Raises TypeError when the object being made is of the registered class
// itself rather than of a Python subclass of it.
void refuseAbstract(py::detail::value_and_holder &v_h);

// The () and (copy) constructors of a class whose operations a Python
// subclass provides: the class itself cannot be made, a subclass gets a new
// Alias in its first state (a copy takes nothing from its argument, as
// for initFresh).
template <class Alias, class Class> void initAbstract(Class &cls) {
  using T = typename Class::type;
  cls.def(
         "__init__",
         [](py::detail::value_and_holder &v_h) {
           refuseAbstract(v_h);
           v_h.value_ptr() = static_cast<T *>(new Alias);
         },
         py::detail::is_new_style_constructor())
      .def(
          "__init__",
          [](py::detail::value_and_holder &v_h, const T &) {
            refuseAbstract(v_h);
            v_h.value_ptr() = static_cast<T *>(new Alias);
          },
          py::detail::is_new_style_constructor());
}

// Makes a table's count n (at least 0) for Python. The slots of an array the
// table allocates afresh hold whatever the heap held before; Python, which
// may read any of them, finds them zero instead.
template <class T> void setCountCleared(LUtils::Table<T> &t, int n) {
  const int before = t.count(), capacity = t.capacity();
  t.setCount(n > 0 ? n : 0, true);
  if (t.capacity() == capacity) return;
  for (int i = before; i < t.capacity(); ++i) t[i] = T{};
}

// The native object of a wrapped argument that may be None.
template <class T> T *orNull(py::handle o) { return o.is_none() ? nullptr : o.cast<T *>(); }

// A text argument where the native side takes a null pointer: a str, or None
// for null. Anything else is refused as any wrong argument type is.
struct NullableText {
  bool null = true;
  std::string text;
  const char *c_str() const { return null ? nullptr : text.c_str(); }
};

// The native manager a Python global light manager stands for; raises
// TypeError for anything else.
LUtils::LumoGlobalLightManager *lightManagerOf(py::handle o);
// A Python DefaultGlobalLightManager for a renderer's own manager, which it
// does not own (None for null).
py::object wrapDefaultManager(LUtils::LumoGlobalLightManager *m);

// The transform a parameter's transform texture gives at a lent context.
template <class T> class Borrowed;
LUtils::Transform texTransform(LUtils::LumoPluginParameter &p, const Borrowed<LUtils::LumoContext> &rc);

// The plug-in lifetime of a manager that Python sees (every such manager
// class mixes it in).
TmkLumoCore::PluginLifetime &lifetimeOf(LUtils::AdvancedPluginManager &m);
// A Python handle of p (None for null).
py::object wrapPlugin(LUtils::LumoPlugin *p, LUtils::AdvancedPluginManager &m);

// A parameter's name: parameters keep the pointer they are given.
class NameKeeper {
public:
  explicit NameKeeper(std::string n) : keptName(std::move(n)) {}
  std::string keptName;
};

// Registers each (name, function) of a table as a method of cls; functions
// of one signature F share their binding code.
template <class F, class Class> void defineAll(Class &cls, std::initializer_list<std::pair<const char *, F>> table) {
  for (const auto &entry : table) cls.def(entry.first, entry.second);
}
// A function of LUtils with its docstring.
template <class F> struct DocumentedFunction {
  const char *name;
  F function;
  const char *doc;
};
// Registers each entry of a table as a static function of LUtils.
template <class F> void defineStatic(LUtilsClass &lutils, std::initializer_list<DocumentedFunction<F>> table) {
  for (const auto &entry : table) lutils.def_static(entry.name, entry.function, entry.doc);
}

// Stops and waits for every render of a renderer Python made; the module
// calls it as the interpreter exits, before it finalizes.
void stopAllRenders();

// In the order the module registers them: a class comes after its bases.
void bindValues(py::module_ &m, LUtilsClass &lutils);
void bindFunctions(py::module_ &m, LUtilsClass &lutils);
void bindPlugins(py::module_ &m, LUtilsClass &lutils);
void bindParamInfo(py::module_ &m, LUtilsClass &lutils);
void bindParams(py::module_ &m, LUtilsClass &lutils);
void bindAnimated(py::module_ &m, LUtilsClass &lutils);
void bindManagers(py::module_ &m, LUtilsClass &lutils);
void bindLights(py::module_ &m, LUtilsClass &lutils);
void bindProgress(py::module_ &m, LUtilsClass &lutils);
void bindPreview(py::module_ &m, LUtilsClass &lutils);
void bindMessages(py::module_ &m, LUtilsClass &lutils);
void bindChannels(py::module_ &m, LUtilsClass &lutils);
// Last: the docstrings of the module and of every class bound before.
void bindDocs(py::module_ &m, LUtilsClass &lutils);

} // namespace pylumo

namespace pybind11::detail {
template <> struct type_caster<pylumo::NullableText> {
  PYBIND11_TYPE_CASTER(pylumo::NullableText, const_name("str | None"));
  bool load(handle src, bool convert) {
    if (src.is_none()) {
      value = pylumo::NullableText{};
      return true;
    }
    make_caster<std::string> text;
    if (!text.load(src, convert)) return false;
    value.null = false;
    value.text = cast_op<std::string &&>(std::move(text));
    return true;
  }
  static handle cast(const pylumo::NullableText &t, return_value_policy, handle) {
    if (t.null) return none().release();
    return make_caster<std::string>::cast(t.text, return_value_policy::copy, {});
  }
};
} // namespace pybind11::detail
