// PyLumo: the parameter types handed to plug-ins and the list functions of
// the module (createListForType, createListParam, hex_to_list and the float
// bit-pattern conversions).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "python/pylumo.h"
#include "utils/containers/table.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/params/map_channel_param.h"

namespace pylumo {

using namespace LUtils;

namespace {

// A parameter that owns the name it was made with.
template <class P> class Named : public NameKeeper, public P {
public:
  template <class... A> explicit Named(std::string name, A &&...args)
      : NameKeeper(std::move(name)), P(keptName.c_str(), std::forward<A>(args)...) {}
};

// A parameter reporting another type than its class (bool over int, double
// over real), so a scene exports the types it was read with.
template <class P, LumoParameterType T> class Retyped : public Named<P> {
public:
  using Named<P>::Named;
  LumoParameterType getType(int, double) override { return T; }
};

struct OutKeeper {
  std::string keptOut;
};

// A plug-in reference with the out name it was given, kept alive here.
class PyDefPluginParam : public NameKeeper, public OutKeeper, public DefPluginParam {
public:
  PyDefPluginParam(std::string name, PluginBase *plugin, py::object out)
      : NameKeeper(std::move(name)), OutKeeper{out.is_none() ? std::string() : out.cast<std::string>()},
        DefPluginParam(keptName.c_str(), plugin, out.is_none() ? nullptr : keptOut.c_str()) {}
};

class PyDefPluginListParam : public Named<DefPluginListParam> {
public:
  using Named<DefPluginListParam>::Named;
  const char *keepOut(py::object outName) {
    if (outName.is_none()) return nullptr;
    outs_.push_back(outName.cast<std::string>());
    return outs_.back().c_str();
  }

private:
  std::deque<std::string> outs_;
};

class PyDefStringParam : public NameKeeper, public DefStringParam {
public:
  PyDefStringParam(std::string name, const std::string &text)
      : NameKeeper(std::move(name)), DefStringParam(keptName.c_str(), text.c_str()) {}
};

using PyDefStringListParam = DefStringListParam;
using PyMapChannelParam = Named<MapChannelParam>;

PluginBase *nativeOf(py::handle o) {
  if (o.is_none()) return nullptr;
  return o.cast<PyPluginBase &>().native();
}

// strtoul of the text with base 16, as a 32-bit pattern.
uint32_t hexWord(const std::string &text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 16)); }

float bitsToFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

template <class P, class T> std::unique_ptr<P> typedList(const std::string &name, const Table<T> &values) {
  auto p = std::make_unique<P>(name);
  p->setCount(values.count());
  for (int i = 0; i < values.count(); ++i) *p->item(i) = values[i];
  return p;
}

template <class T> py::object newTable(int n) {
  auto t = std::make_unique<Table<T>>(100);
  if (n > 0) t->setCount(n, true);
  return py::cast(std::move(t));
}

// The unknown type name of the list functions.
[[noreturn]] void unknownType(const std::string &typeName) {
  throw py::value_error("unknown list type name: " + typeName);
}

} // namespace

void bindParams(py::module_ &m, LUtilsClass &lutils) {
  py::enum_<LumoParameterType>(lutils, "LumoParameterType")
      .value("paramtype_int", paramtype_int)
      .value("paramtype_float", paramtype_float)
      .value("paramtype_double", paramtype_double)
      .value("paramtype_bool", paramtype_bool)
      .value("paramtype_vector", paramtype_vector)
      .value("paramtype_color", paramtype_color)
      .value("paramtype_acolor", paramtype_acolor)
      .value("paramtype_matrix", paramtype_matrix)
      .value("paramtype_transform", paramtype_transform)
      .value("paramtype_string", paramtype_string)
      .value("paramtype_object", paramtype_object)
      .value("paramtype_texture", paramtype_texture)
      .value("paramtype_list", paramtype_list)
      .value("paramtype_texture_float", paramtype_texture_float)
      .value("paramtype_texture_int", paramtype_texture_int)
      .value("paramtype_texture_vector", paramtype_texture_vector)
      .value("paramtype_texture_matrix", paramtype_texture_matrix)
      .value("paramtype_texture_transform", paramtype_texture_transform)
      .value("paramtype_output_texture", paramtype_output_texture)
      .value("paramtype_output_texture_float", paramtype_output_texture_float)
      .value("paramtype_output_texture_int", paramtype_output_texture_int)
      .value("paramtype_output_texture_vector", paramtype_output_texture_vector)
      .value("paramtype_output_texture_matrix", paramtype_output_texture_matrix)
      .value("paramtype_output_texture_transform", paramtype_output_texture_transform)
      .value("paramtype_unspecified", paramtype_unspecified)
      .export_values();

  py::class_<LumoPluginParameter>(lutils, "LumoPluginParameter")
      .def("getName", [](LumoPluginParameter &p) { return std::string(p.getName() ? p.getName() : ""); })
      .def("getCount", &LumoPluginParameter::getCount, py::arg("time") = 0.0)
      .def("getType", [](LumoPluginParameter &p, int i, double t) { return int(p.getType(i, t)); },
           py::arg("index") = 0, py::arg("time") = 0.0);
  py::class_<DefParamBase, LumoPluginParameter>(lutils, "DefParamBase");

  using IntP = Named<DefIntParam>;
  py::class_<IntP, DefParamBase>(lutils, "DefIntParam")
      .def(py::init<std::string, int>())
      .def("getInt", &DefIntParam::getInt)
      .def("getBool", &DefIntParam::getBool)
      .def("getFloat", &DefIntParam::getFloat)
      .def("setInt", &DefIntParam::setInt)
      .def("setBool", [](DefIntParam &p, int v, int i, double t) { p.setInt(v != 0, i, t); });
  using BoolP = Retyped<DefIntParam, paramtype_bool>;
  py::class_<BoolP, IntP>(lutils, "DefBoolParam").def(py::init([](std::string n, int v) {
    return std::make_unique<BoolP>(std::move(n), v != 0 ? 1 : 0);
  }));
  using RealP = Named<DefRealParam>;
  py::class_<RealP, DefParamBase>(lutils, "DefRealParam")
      .def(py::init<std::string, double>())
      .def("getFloat", &DefRealParam::getFloat)
      .def("getDouble", &DefRealParam::getDouble)
      .def("getInt", &DefRealParam::getInt);
  using DoubleP = Retyped<DefRealParam, paramtype_double>;
  py::class_<DoubleP, RealP>(lutils, "DefDoubleParam").def(py::init<std::string, double>());
  py::class_<Named<DefColorParam>, DefParamBase>(lutils, "DefColorParam")
      .def(py::init<std::string, const Color &>())
      .def("getColor", &DefColorParam::getColor)
      .def("getAColor", &DefColorParam::getAColor)
      .def("setColor", &DefColorParam::setColor);
  py::class_<Named<DefAColorParam>, DefParamBase>(lutils, "DefAColorParam")
      .def(py::init<std::string, const AColor &>())
      .def("getColor", &DefAColorParam::getColor)
      .def("getAColor", &DefAColorParam::getAColor)
      .def("setAColor", &DefAColorParam::setAColor);
  py::class_<Named<DefVectorParam>, DefParamBase>(lutils, "DefVectorParam")
      .def(py::init<std::string, const Vector &>())
      .def("getVector", &DefVectorParam::getVector);
  py::class_<Named<DefMatrixParam>, DefParamBase>(lutils, "DefMatrixParam")
      .def(py::init<std::string, const Matrix &>())
      .def("getMatrix", &DefMatrixParam::getMatrix);
  py::class_<Named<DefTransformParam>, DefParamBase>(lutils, "DefTransformParam")
      .def(py::init<std::string, const Transform &>())
      .def("getTransform", &DefTransformParam::getTransform);
  py::class_<PyDefStringParam, DefParamBase>(lutils, "DefStringParam")
      .def(py::init<std::string, std::string>())
      .def("getString",
           [](DefStringParam &p, int i, double t) {
             const char *s = p.getString(i, t);
             return std::string(s ? s : "");
           },
           py::arg("index") = 0, py::arg("time") = 0.0)
      .def("setString", [](DefStringParam &p, const std::string &s, int i, double t) { p.setString(s.c_str(), i, t); });
  py::class_<PyDefPluginParam, DefParamBase>(lutils, "DefPluginParam")
      .def(py::init([](std::string name, py::object plugin, py::object out) {
             return std::make_unique<PyDefPluginParam>(std::move(name), nativeOf(plugin), out);
           }),
           py::arg("name"), py::arg("plugin"), py::arg("outName") = py::none());

  py::class_<Named<DefIntListParam>, DefParamBase>(lutils, "DefIntListParam")
      .def(py::init<std::string>())
      .def("getInt", &DefIntListParam::getInt);
  py::class_<Named<DefFloatListParam>, DefParamBase>(lutils, "DefFloatListParam")
      .def(py::init<std::string>())
      .def("getFloat", &DefFloatListParam::getFloat);
  py::class_<Named<DefColorListParam>, DefParamBase>(lutils, "DefColorListParam")
      .def(py::init<std::string>())
      .def("getColor", &DefColorListParam::getColor);
  py::class_<Named<DefAColorListParam>, DefParamBase>(lutils, "DefAColorListParam")
      .def(py::init<std::string>())
      .def("getAColor", &DefAColorListParam::getAColor);
  py::class_<Named<DefVectorListParam>, DefParamBase>(lutils, "DefVectorListParam")
      .def(py::init<std::string>())
      .def("getVector", &DefVectorListParam::getVector)
      .def("setCount", &DefVectorListParam::setCount);
  py::class_<Named<DefMatrixListParam>, DefParamBase>(lutils, "DefMatrixListParam")
      .def(py::init<std::string>())
      .def("getMatrix", &DefMatrixListParam::getMatrix);
  py::class_<Named<DefTransformListParam>, DefParamBase>(lutils, "DefTransformListParam")
      .def(py::init<std::string>())
      .def("getTransform", &DefTransformListParam::getTransform);
  py::class_<PyDefPluginListParam, DefParamBase>(lutils, "DefPluginListParam")
      .def(py::init<std::string>())
      .def("addPlugin",
           [](PyDefPluginListParam &p, py::object plugin, py::object out) {
             p.addPlugin(nativeOf(plugin), p.keepOut(out));
           },
           py::arg("plugin"), py::arg("outName") = py::none())
      .def("setPlugin",
           [](PyDefPluginListParam &p, int i, py::object plugin, py::object out) {
             p.setPlugin(i, nativeOf(plugin), p.keepOut(out));
           },
           py::arg("index"), py::arg("plugin"), py::arg("outName") = py::none())
      .def("__iadd__",
           [](PyDefPluginListParam &p, py::object plugin) -> PyDefPluginListParam & {
             p.addPlugin(nativeOf(plugin), nullptr);
             return p;
           })
      .def("reserve", &DefPluginListParam::reserve)
      .def("setCount", &DefPluginListParam::setCount);
  py::class_<PyDefStringListParam, LumoPluginParameter>(lutils, "DefStringListParam")
      .def(py::init([](const std::string &n) { return std::make_unique<DefStringListParam>(n.c_str()); }))
      .def("addString", [](DefStringListParam &p, const std::string &s) { p.addString(s.c_str()); })
      .def("getString", [](DefStringListParam &p, int i, double t) {
        const char *s = p.getString(i, t);
        return s ? py::object(py::str(s)) : py::object(py::none());
      });
  py::class_<PyMapChannelParam, LumoPluginParameter>(lutils, "MapChannelParam")
      .def(py::init<std::string>())
      .def("addChannel", &MapChannelParam::addChannel);

  m.def("createListForType", [](const std::string &typeName, int count) -> py::object {
    if (typeName == "integer") return newTable<int>(count);
    if (typeName == "float") return newTable<float>(count);
    if (typeName == "color") return newTable<Color>(count);
    if (typeName == "acolor") return newTable<AColor>(count);
    if (typeName == "vector") return newTable<Vector>(count);
    if (typeName == "matrix") return newTable<Matrix>(count);
    if (typeName == "transform") return newTable<Transform>(count);
    if (typeName == "plugin") return newTable<py::object>(count);
    if (typeName == "mapChannel") return newTable<MapChannel>(count);
    if (typeName == "string") return newTable<std::string>(count);
    unknownType(typeName);
  });

  m.def("createListParam", [](const std::string &typeName, const std::string &name, py::object values) -> py::object {
    auto need = [&](auto *tag) -> auto & {
      using T = std::remove_pointer_t<decltype(tag)>;
      if (values.is_none() || !py::isinstance<Table<T>>(values))
        throw py::type_error("createListParam: the values of a \"" + typeName + "\" list are not its table type");
      return values.cast<Table<T> &>();
    };
    if (typeName == "integer") return py::cast(typedList<Named<DefIntListParam>>(name, need((int *)nullptr)));
    if (typeName == "float") return py::cast(typedList<Named<DefFloatListParam>>(name, need((float *)nullptr)));
    if (typeName == "color") return py::cast(typedList<Named<DefColorListParam>>(name, need((Color *)nullptr)));
    if (typeName == "acolor") return py::cast(typedList<Named<DefAColorListParam>>(name, need((AColor *)nullptr)));
    if (typeName == "vector") return py::cast(typedList<Named<DefVectorListParam>>(name, need((Vector *)nullptr)));
    if (typeName == "matrix") return py::cast(typedList<Named<DefMatrixListParam>>(name, need((Matrix *)nullptr)));
    if (typeName == "transform")
      return py::cast(typedList<Named<DefTransformListParam>>(name, need((Transform *)nullptr)));
    if (typeName == "plugin") {
      auto &t = need((py::object *)nullptr);
      auto p = std::make_unique<PyDefPluginListParam>(name);
      for (int i = 0; i < t.count(); ++i) p->setPlugin(i, t[i] ? nativeOf(t[i]) : nullptr);
      return py::cast(std::move(p));
    }
    if (typeName == "mapChannel") {
      auto &t = need((MapChannel *)nullptr);
      auto p = std::make_unique<PyMapChannelParam>(name);
      for (int i = 0; i < t.count(); ++i) p->addChannel(t[i]);
      return py::cast(std::move(p));
    }
    if (typeName == "string") {
      auto &t = need((std::string *)nullptr);
      auto p = std::make_unique<DefStringListParam>(name.c_str());
      for (int i = 0; i < t.count(); ++i) p->addString(t[i].c_str());
      return py::cast(std::move(p));
    }
    unknownType(typeName);
  });

  m.def("hex_to_list", [](const std::string &text, const std::string &typeName) -> py::object {
    const size_t len = text.size();
    if (typeName == "integer") {
      auto t = std::make_unique<Table<int>>(100);
      t->setCount(int(len / 8), true);
      for (size_t o = 0, i = 0; o + 8 <= len; o += 8, ++i) (*t)[int(i)] = int(hexWord(text.substr(o, 8)));
      return py::cast(std::move(t));
    }
    if (typeName == "vector") {
      auto t = std::make_unique<Table<Vector>>(100);
      t->setCount(int(len / 24), true);
      for (size_t o = 0, i = 0; o + 24 <= len; o += 24, ++i)
        (*t)[int(i)] = Vector(bitsToFloat(hexWord(text.substr(o, 8))), bitsToFloat(hexWord(text.substr(o + 8, 8))),
                              bitsToFloat(hexWord(text.substr(o + 16, 8))));
      return py::cast(std::move(t));
    }
    unknownType(typeName);
  });
  m.def("hex_to_float", [](const std::string &text) { return bitsToFloat(hexWord(text)); });
  m.def("float_to_hex", [](float value) {
    uint32_t u;
    std::memcpy(&u, &value, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08" PRIx32, u);
    return std::string(buf);
  });
}

} // namespace pylumo
