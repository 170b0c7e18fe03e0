// PyLumo: what a plug-in says of its parameters. LumoPlugin.parameters()
// lists them as LUtils.ParamInfo values (name, type in words, count,
// default, help, hints, output), parameterInfo(name) gives one and
// parameterValue(name) reads the value a parameter has now.
#include "lumo/parameter_list.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/scene_message.h"
#include "python/pylumo.h"
#include "utils/params/param_type_words.h"
#include "utils/params/plugin_parameter.h"

#include <vector>

namespace pylumo {

using namespace LUtils;

namespace {

// Lists nest at most this deep in what Python is given.
constexpr int kMaxListDepth = 8;

// A record made for Python from one entry of the type's parameter description, filled by infoAt.
// The name and type are copied into strings and the other texts into Python objects, so reading
// them later does not go back to the description.
struct ParamInfo {
  std::string name, type;
  // Negative for a single value, zero or more for a list, so a list without entries (0) stays
  // distinct from one value (-1).
  int count = -1;
  py::object defaultValue;
  py::object help, hints;
  bool output = false;
};

// Null and empty text stay apart: null gives None, while "" gives an empty Python string.
py::object textOrNone(const char *s) { return s ? py::object(py::str(s)) : py::object(py::none()); }

bool isLink(int type) {
  // The range test relies on the enumerators from paramtype_texture_float to
  // paramtype_texture_transform standing together; a type inserted between them would be read as a
  // link too.
  return type == paramtype_object || type == paramtype_texture ||
         (type >= paramtype_texture_float && type <= paramtype_texture_transform);
}

// Element i of a value as Python has it; a link is the plug-in's handle
// (with the lifetime of the plug-in asking), or None.
py::object element(LumoPluginParameter &p, int i, PluginRef &owner, int depth) {
  // The type is asked for each element, not once for the value, so one list may mix kinds and hold
  // further lists.
  const int type = p.getType(i, 0.0);
  if (type == paramtype_list) {
    py::list items;
    // After openList the count and element reads of p refer to the nested list, until closeList.
    // Elements of an outer list start at depth 1, so lists at depths 1 to 7 are filled, and one
    // met at depth 8 gets n = 0 and comes out as an empty Python list.
    const int handle = p.openList(i);
    const int n = depth < kMaxListDepth ? p.getCount(0.0) : 0;
    for (int k = 0; k < n; ++k) items.append(element(p, k, owner, depth + 1));
    // Deeper lists were closed inside the recursion, so the handles close in the reverse of the
    // order they were opened.
    p.closeList(handle);
    return std::move(items);
  }
  if (isLink(type)) {
    LumoPlugin *linked = getLumoPlugin(p.getObject(i, 0.0));
    return linked ? py::cast(std::make_unique<PluginRef>(linked, owner.token())) : py::object(py::none());
  }
  switch (type) {
  case paramtype_int: return py::int_(p.getInt(i, 0.0));
  case paramtype_bool: return py::bool_(p.getBool(i, 0.0) != 0);
  case paramtype_float: return py::float_(p.getFloat(i, 0.0));
  case paramtype_double: return py::float_(p.getDouble(i, 0.0));
  case paramtype_vector: return py::cast(p.getVector(i, 0.0));
  case paramtype_color: return py::cast(p.getColor(i, 0.0));
  case paramtype_acolor: return py::cast(p.getAColor(i, 0.0));
  case paramtype_matrix: return py::cast(p.getMatrix(i, 0.0));
  case paramtype_transform: return py::cast(p.getTransform(i, 0.0));
  case paramtype_string: return textOrNone(p.getString(i, 0.0));
  // A type without a case reads as None instead of raising, so one such parameter does not stop
  // parameters() from listing the others.
  default: return py::none();
  }
}

// A whole value: one element, or a list of them.
py::object valueOf(LumoPluginParameter *p, PluginRef &owner) {
  if (!p) return py::none();
  const int n = p->getCount(0.0);
  // A negative count marks a single value, read as element 0. A count of 0 gives an empty Python
  // list, not None.
  if (n < 0) return element(*p, 0, owner, 0);
  py::list items;
  for (int k = 0; k < n; ++k) items.append(element(*p, k, owner, 1));
  return std::move(items);
}

// The std::runtime_error reaches Python as RuntimeError. Once this has returned, callers may use
// the parameter list without testing it again.
LumoParameterListDesc &descOf(PluginRef &self) {
  LumoParameterList *list = self.lumo()->getParameterList();
  if (!list || !list->getDesc()) throw std::runtime_error("the plug-in has no parameter list");
  return *list->getDesc();
}

// The parameter's index; KeyError with the closest name for one the type
// does not have.
int indexOf(PluginRef &self, const std::string &name) {
  LumoParameterListDesc &desc = descOf(self);
  const int i = desc.findParam(name.c_str());
  if (i >= 0) return i;
  std::vector<const char *> names;
  for (int k = 0; k < desc.getNumParams(); ++k) names.push_back(desc.getParamName(k));
  const int near = closestName(name.c_str(), names.data(), int(names.size()));
  // The number needs a named string: where holds a bare pointer to its characters, which must
  // still be there when sceneMessage reads it.
  const std::string id = std::to_string(self.lumo()->getInstanceId());
  MessagePlace where;
  where.pluginType = self.lumo()->getTypeName();
  where.instance = id.c_str();
  where.parameter = name.c_str();
  throw py::key_error(sceneMessage(where, "no such parameter", near >= 0 ? names[size_t(near)] : nullptr));
}

// Does not check i: parameters() keeps it below getNumParams, and parameterInfo() takes it from
// indexOf, which throws for an unknown name.
ParamInfo infoAt(PluginRef &self, int i) {
  LumoParameterListDesc &desc = descOf(self);
  ParamInfo info;
  info.name = desc.getParamName(i);
  const char *words = paramTypeWords(desc.getParamType(i));
  // A type without words is still listed, by its number: 57 would read "type 57".
  info.type = words ? words : "type " + std::to_string(desc.getParamType(i));
  info.count = desc.getParamCount(i);
  // The default takes the same conversion as a set value, so both look alike in Python; a null
  // default gives None.
  info.defaultValue = valueOf(desc.getParamDefault(i), self);
  info.help = textOrNone(desc.getParamHelp(i));
  info.hints = textOrNone(desc.getParamHints(i));
  info.output = desc.isOutputParam(i);
  return info;
}

py::list parameters(PluginRef &self) {
  py::list all;
  for (int i = 0; i < descOf(self).getNumParams(); ++i) all.append(infoAt(self, i));
  return all;
}

ParamInfo parameterInfo(PluginRef &self, const std::string &name) { return infoAt(self, indexOf(self, name)); }

// The value set on the plug-in, else the default; None for neither.
py::object parameterValue(PluginRef &self, const std::string &name) {
  // Called for its KeyError, the index being unused. Through descOf it also establishes that the
  // parameter list exists, which the next line dereferences untested.
  indexOf(self, name);
  return valueOf(self.lumo()->getParameterList()->getParam(name.c_str()), self);
}

// A parameter "size" of type "float" gives ParamInfo('size', 'float') with count -1 and
// ParamInfo('size', 'list of float') with count 3. The default is left out when None, the output
// flag when false.
std::string infoRepr(const ParamInfo &p) {
  std::string text = "ParamInfo(" + py::repr(py::str(p.name)).cast<std::string>() + ", " +
                     py::repr(py::str(p.count >= 0 ? "list of " + p.type : p.type)).cast<std::string>();
  if (!p.defaultValue.is_none()) text += ", default=" + py::repr(p.defaultValue).cast<std::string>();
  if (p.output) text += ", output=True";
  return text + ")";
}

std::string pluginRepr(PluginRef &self) {
  LumoPlugin *p = self.lumo();
  return std::string("LumoPlugin(") + p->getTypeName() + ", instance " + std::to_string(p->getInstanceId()) + ")";
}

} // namespace

void bindParamInfo(py::module_ &, LUtilsClass &lutils) {
  // No constructor is bound and the fields are read-only, so Python gets these values from
  // parameters() and parameterInfo() and cannot alter them.
  py::class_<ParamInfo>(lutils, "ParamInfo",
                        "What a plug-in type says of one parameter: its name, its type in words (\"float\", \"colour "
                        "texture\", ...), its count (-1 for one value, else a list), its default (None without "
                        "one), its help and hint texts (None without), and whether it is an output.")
      .def_readonly("name", &ParamInfo::name)
      .def_readonly("type", &ParamInfo::type)
      .def_readonly("count", &ParamInfo::count)
      .def_readonly("default", &ParamInfo::defaultValue)
      .def_readonly("help", &ParamInfo::help)
      .def_readonly("hints", &ParamInfo::hints)
      .def_readonly("output", &ParamInfo::output)
      .def("__repr__", &infoRepr);
  // LumoPlugin is bound with the plug-in object model; these add to it.
  auto plugin = py::reinterpret_borrow<py::class_<PluginRef>>(py::type::of<PluginRef>());
  // The class object is borrowed, not created, so PluginRef must be registered before
  // bindParamInfo runs; pybind11 raises an error for a type it does not know.
  plugin
      .def("parameters", &parameters,
           "The plug-in type's parameters in their order, outputs included, as LUtils.ParamInfo values.")
      .def("parameterInfo", &parameterInfo, py::arg("name"),
           "The LUtils.ParamInfo of the parameter of that name; KeyError (with the closest name) for a name the type "
           "does not have.")
      .def("parameterValue", &parameterValue, py::arg("name"),
           "The parameter's value now: the one set, else the default, else None. A plug-in or texture link is the "
           "linked plug-in; a list is a Python list. KeyError for a name the type does not have.")
      .def("__repr__", &pluginRepr);
}

} // namespace pylumo
