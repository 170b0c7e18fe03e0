// The pieces of the PyLumo module shared by its binding files: the Python
// handle of a renderer plug-in, names kept alive for parameters, and the
// binding entry points of each file.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "lumo/lumo_plugin.h"
#include "frontend/basic/plugin_lifetime.h"
#include "frontend/pluginmanager/advanced_plugin_manager.h"

namespace pylumo {

namespace py = pybind11;

// The Python class LUtils: a namespace for the nested types and functions.
struct LUtilsScope {};
using LUtilsClass = py::class_<LUtilsScope>;

// Python's PluginBase and Plugin: what a Python object stands for natively.
class PyPluginBase {
public:
  virtual ~PyPluginBase() = default;
  // The native object; raises RuntimeError when it no longer exists.
  virtual LUtils::PluginBase *native() = 0;
};
class PyPlugin : public PyPluginBase {};

// A renderer plug-in of a manager, not owned. Its manager's clear (also the
// one after each render) kills the token: every use then raises
// RuntimeError instead of touching a freed plug-in.
class PluginRef : public PyPlugin {
public:
  PluginRef(LUtils::LumoPlugin *p, std::shared_ptr<TmkLumoCore::PluginToken> token)
      : plugin_(p), token_(std::move(token)) {}
  LUtils::PluginBase *native() override { return static_cast<LUtils::Plugin *>(lumo()); }
  LUtils::LumoPlugin *lumo();
  // Keeps o alive as long as the plug-in exists.
  void keep(py::handle o) { token_->keep(o.ptr()); }

private:
  LUtils::LumoPlugin *plugin_;
  std::shared_ptr<TmkLumoCore::PluginToken> token_;
};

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

void bindValues(py::module_ &m, LUtilsClass &lutils);
void bindParams(py::module_ &m, LUtilsClass &lutils);
void bindManagers(py::module_ &m, LUtilsClass &lutils);
void bindProgress(py::module_ &m, LUtilsClass &lutils);
void bindPreview(py::module_ &m, LUtilsClass &lutils);

} // namespace pylumo
