// PyLumo: the parameter types handed to plug-ins and the list functions of
// the module (createListForType, createListParam, hex_to_list and the float
// bit-pattern conversions).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "python/pylumo.h"
#include "python/pylumo_override.h"
#include "utils/containers/table.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/params/map_channel_param.h"
#include "utils/params/mtl_multi_param.h"
#include "utils/params/rows_param.h"
#include "utils/params/settable_param_interface.h"
#include "utils/params/texture_interfaces.h"

namespace pylumo {

using namespace LUtils;

namespace {

// A parameter that owns the name it was made with.
template <class P> class Named : public NameKeeper, public P {
public:
  // NameKeeper is the first base because C++ constructs bases in declaration order: keptName must
  // exist before its characters are passed to P, and it is destroyed after P. Swapping the bases
  // would hand P a pointer into a string not yet constructed.
  template <class... A>
  explicit Named(std::string name, A &&...args)
      : NameKeeper(std::move(name)), P(keptName.c_str(), std::forward<A>(args)...) {}
};

// A parameter reporting another type than its class (bool over int, double
// over real), so a scene exports the types it was read with.
template <class P, LumoParameterType T> class Retyped : public Named<P> {
public:
  using Named<P>::Named;
  // Index and time are ignored, so the reported type is the same for every element. The stored
  // value and its getters remain those of P.
  LumoParameterType getType(int, double) override { return T; }
};

// A typed list whose element reads check the index: a read outside the
// elements gives the neutral value instead of reading past the storage
// (Python, like a faulty plug-in, may ask for any index).
template <class P> class NamedList : public Named<P> {
public:
  using Named<P>::Named;
  // Each override tests the index before calling P's getter. With three elements, 0 to 2 reach the
  // storage, while -1 and 3 give the neutral value of the return type, without an exception.
  int getInt(int i, double t) override { return has(i) ? P::getInt(i, t) : 0; }
  int getBool(int i, double t) override { return has(i) ? P::getBool(i, t) : 0; }
  float getFloat(int i, double t) override { return has(i) ? P::getFloat(i, t) : 0.0f; }
  double getDouble(int i, double t) override { return has(i) ? P::getDouble(i, t) : 0.0; }
  Vector getVector(int i, double t) override { return has(i) ? P::getVector(i, t) : Vector(0.0f, 0.0f, 0.0f); }
  Color getColor(int i, double t) override { return has(i) ? P::getColor(i, t) : Color(0.0f); }
  AColor getAColor(int i, double t) override { return has(i) ? P::getAColor(i, t) : AColor(0.0f, 0.0f, 0.0f, 0.0f); }
  Matrix getMatrix(int i, double t) override { return has(i) ? P::getMatrix(i, t) : Matrix(0); }
  Transform getTransform(int i, double t) override { return has(i) ? P::getTransform(i, t) : Transform(0); }
  // New elements read as zero until written.
  void setCountCleared(int n) { pylumo::setCountCleared(this->values_, n); }

private:
  // The count is read at each call, so the bounds follow a list that has grown or shrunk.
  bool has(int i) const { return i >= 0 && i < this->values_.count(); }
};

// A base of its own instead of a member of PyDefPluginParam: members are constructed after all
// bases, too late for the pointer that DefPluginParam's constructor takes.
struct OutKeeper {
  std::string keptOut;
};

// A plug-in reference with the out name it was given, kept alive here.
class PyDefPluginParam : public NameKeeper, public OutKeeper, public DefPluginParam {
public:
  // None becomes a null out name, not an empty one, so the two stay distinct for DefPluginParam.
  // The bases are constructed from left to right, so both kept strings are ready when their
  // pointers are passed on.
  PyDefPluginParam(std::string name, PluginBase *plugin, py::object out)
      : NameKeeper(std::move(name)), OutKeeper{out.is_none() ? std::string() : out.cast<std::string>()},
        DefPluginParam(keptName.c_str(), plugin, out.is_none() ? nullptr : keptOut.c_str()) {}
};

class PyDefPluginListParam : public Named<DefPluginListParam> {
public:
  using Named<DefPluginListParam>::Named;
  // Turns the optional out name into a pointer that lives as long as the parameter. Names pile up:
  // replacing an entry through setPlugin adds the new name and leaves the old one in place.
  const char *keepOut(py::object outName) {
    if (outName.is_none()) return nullptr;
    outs_.push_back(outName.cast<std::string>());
    return outs_.back().c_str();
  }

private:
  // A deque because push_back leaves existing elements where they are. A vector would move its
  // strings on growing, and the pointers to short texts stored inside the string objects would no
  // longer hold.
  std::deque<std::string> outs_;
};

// The text may be None: a parameter holding no string (getString null).
class PyDefStringParam : public NameKeeper, public DefStringParam {
public:
  PyDefStringParam(std::string name, const NullableText &text)
      : NameKeeper(std::move(name)), DefStringParam(keptName.c_str(), text.c_str()) {}
};

using PyDefStringListParam = DefStringListParam;
using PyMapChannelParam = Named<MapChannelParam>;
using PyRowsParam = Named<RowsParam>;

// A list of rows for a parameter that reads lists of lists: rows is a
// sequence of sequences of integers, floats, Vector or Color values, as kind
// says.
std::unique_ptr<PyRowsParam> rowsParam(const std::string &kind, const std::string &name, py::sequence rows) {
  // "float" has no assignment of its own: it keeps this initial value and is merely let past the
  // last test, which raises ValueError for an unknown kind before any row is read.
  LumoParameterType type = paramtype_float;
  if (kind == "integer") type = paramtype_int;
  else if (kind == "vector") type = paramtype_vector;
  else if (kind == "color") type = paramtype_color;
  else if (kind != "float") throw py::value_error("a row of \"" + kind + "\": integer, float, vector or color");
  // Rows are added in the order given and their lengths are not compared, so rows of 2 and 5
  // values may stand in one parameter.
  auto p = std::make_unique<PyRowsParam>(name, type);
  for (py::handle row : rows) {
    const py::sequence values = row.cast<py::sequence>();
    // The argument zero serves for its type alone: typed(int()) returns a vector of int,
    // typed(Vector()) one of Vector. One body thus serves the four kinds.
    auto typed = [&values, &kind](auto zero) {
      std::vector<decltype(zero)> out;
      try {
        for (py::handle v : values) out.push_back(v.cast<decltype(zero)>());
      } catch (const py::cast_error &) {
        // Without this translation pybind11 would report the failed cast as RuntimeError. For
        // example, 1.5 in an "integer" row fails, since pybind11 does not turn a Python float into
        // an int.
        throw py::type_error("a row of " + kind + " values holds a value of another kind");
      }
      return out;
    };
    if (type == paramtype_int) p->addRow(typed(int()));
    else if (type == paramtype_vector) p->addRow(typed(Vector()));
    else if (type == paramtype_color) p->addRow(typed(Color()));
    else p->addRow(typed(float()));
  }
  return p;
}
using Context = Borrowed<LumoContext>;

// strtoul of the text with base 16, as a 32-bit pattern.
uint32_t hexWord(const std::string &text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 16)); }

// The bytes are copied because reading the integer through a float pointer is undefined in C++. As
// IEEE 754 single precision, 0x3f800000 gives 1.0 and 0xc0000000 gives -2.0.
float bitsToFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// The count is set first so that item(i) has an element to point to. The values are then assigned
// one by one, so a number changed in the table afterwards does not reach the parameter.
template <class P, class T> std::unique_ptr<P> typedList(const std::string &name, const Table<T> &values) {
  auto p = std::make_unique<P>(name);
  p->setCount(values.count());
  for (int i = 0; i < values.count(); ++i) *p->item(i) = values[i];
  return p;
}

// The table is made on the heap because casting the unique_ptr hands its ownership to Python,
// which frees it with the last reference.
template <class T> py::object newTable(int n) {
  auto t = std::make_unique<Table<T>>(100);
  setCountCleared(*t, n);
  return py::cast(std::move(t));
}

// The unknown type name of the list functions.
[[noreturn]] void unknownType(const std::string &typeName) {
  throw py::value_error("unknown list type name: " + typeName);
}

// A list a parameter hands out is a view into the parameter's storage, which
// a later change may move: Python gets a copy of its own.
template <class T> RefList<T> copied(const RefList<T> &view) {
  // The new list gets its full size first, as the loop assigns by index; an empty view gives an
  // empty list.
  RefList<T> out(view.size());
  for (int i = 0; i < view.size(); ++i) out[i] = view[i];
  return out;
}
// These four wrappers stand in for the native list getters in the binding, so that Python does not
// receive the views themselves.
IntRefList intList(LumoPluginParameter &p, double t) { return copied(p.getIntList(t)); }
FloatRefList floatList(LumoPluginParameter &p, double t) { return copied(p.getFloatList(t)); }
ColorRefList colorList(LumoPluginParameter &p, double t) { return copied(p.getColorList(t)); }
VectorRefList vectorList(LumoPluginParameter &p, double t) { return copied(p.getVectorList(t)); }

// The result is the parameter itself seen as its PluginBase. It is bound with the reference
// policy: under pybind11's default for returned pointers Python would take ownership and delete it
// a second time.
PluginBase *pluginOf(LumoPluginParameter &p) { return &p; }
// The out name argument of the native call is written, not read: the text
// Python may pass is accepted and ignored.
PluginBase *objectOf(LumoPluginParameter &p, int i, double t) { return p.getObject(i, t); }
PluginBase *objectNamed(LumoPluginParameter &p, int i, double t, py::object) { return p.getObject(i, t); }

// The texture and setter operations go through the interfaces the
// parameter answers, as a plug-in reaches them; a parameter without the
// interface reads zero and ignores the setter.
template <class I> I *partOf(LumoPluginParameter &p, uint64_t id) { return static_cast<I *>(p.newInterface(id)); }
// An interface that asUVWGen recognises also answers EXT_TEXTURE but is not a TextureInterface, so
// it is turned away before the cast. Callers then treat the parameter as having no colour texture.
TextureInterface *colorTexture(LumoPluginParameter &p) {
  PluginInterface *i = p.newInterface(EXT_TEXTURE);
  return i && !asUVWGen(i) ? static_cast<TextureInterface *>(i) : nullptr;
}
AColor texColor(LumoPluginParameter &p, const Context &rc) {
  TextureInterface *t = colorTexture(p);
  return t ? t->getTexColor(rc.get()) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
}
// Writes the bounds into the two colours given.
void texColorBounds(LumoPluginParameter &p, AColor &lo, AColor &hi) {
  if (TextureInterface *t = colorTexture(p)) t->getTexColorBounds(lo, hi);
}
int texInt(LumoPluginParameter &p, const Context &rc) {
  auto *t = partOf<TextureIntInterface>(p, EXT_TEXTURE_INT);
  return t ? t->getTexInt(rc.get()) : 0;
}
float texFloat(LumoPluginParameter &p, const Context &rc) {
  auto *t = partOf<TextureFloatInterface>(p, EXT_TEXTURE_FLOAT);
  return t ? t->getTexFloat(rc.get()) : 0.0f;
}
// Python floats cannot be changed in place, so the bounds come back as a pair, unlike those of
// texColorBounds. Without the interface the pair is (0.0, 0.0).
py::tuple texFloatBounds(LumoPluginParameter &p) {
  float lo = 0.0f, hi = 0.0f;
  if (auto *t = partOf<TextureFloatInterface>(p, EXT_TEXTURE_FLOAT)) t->getTexFloatBounds(lo, hi);
  return py::make_tuple(lo, hi);
}

// Asked anew at each set call. Null means the parameter cannot be set, and the setters below then
// return without raising, so a script sees the lack of effect by reading the value back.
LumoSettableParamInterface *settable(LumoPluginParameter &p) {
  return partOf<LumoSettableParamInterface>(p, EXT_SETTABLE_PARAM);
}
void setInt(LumoPluginParameter &p, int v, int i, double t) {
  if (auto *s = settable(p)) s->setInt(v, i, t);
}
// The parameter stores the value as given: getBool alone reads it as a flag.
void setBool(LumoPluginParameter &p, int v, int i, double t) {
  if (auto *s = settable(p)) s->setBool(v, i, t);
}
void setColor(LumoPluginParameter &p, const Color &v, int i, double t) {
  if (auto *s = settable(p)) s->setColor(v, i, t);
}
void setAColor(LumoPluginParameter &p, const AColor &v, int i, double t) {
  if (auto *s = settable(p)) s->setAColor(v, i, t);
}
// NullableText lets None through as a null string, so a script can take the text away as well as
// replace it.
void setString(LumoPluginParameter &p, const NullableText &v, int i, double t) {
  if (auto *s = settable(p)) s->setString(v.c_str(), i, t);
}
// The parameter keeps the Python object alive (keep_alive at the binding).
void setUserObject(LumoPluginParameter &p, py::object plugin, int i, double t) {
  if (auto *s = settable(p)) s->setUserObject(nativeOf(plugin), i, t);
}

// A negative count would leave the list reporting it to every reader.
int checkedCount(int n) {
  if (n < 0) throw py::value_error("a count cannot be negative");
  return n;
}
// Goes through setCountCleared so that elements added by growing read as zero vectors before a
// script writes them.
void setVectorCount(NamedList<DefVectorListParam> &p, int n) { p.setCountCleared(checkedCount(n)); }
void setPluginCount(PyDefPluginListParam &p, int n) { p.setCount(checkedCount(n)); }
void reservePlugins(PyDefPluginListParam &p, int n) { p.reserve(checkedCount(n)); }

py::object channelOf(PyMapChannelParam &p, int idx) {
  // A copy: the parameter's own channel moves at the next addChannel.
  MapChannel *c = p.getChannel(idx);
  // The channel object is cast, not the pointer: pybind11 copies an lvalue but would wrap a
  // pointer as a reference to the parameter's storage. A null channel gives None.
  return c ? py::cast(*c) : py::none();
}

void bindParameterBase(LUtilsClass &lutils) {
  // export_values also places the names directly in LUtils, so scripts can write
  // LUtils.paramtype_int without naming the enumeration.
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

  // The getters are the native virtual ones: every parameter class answers
  // them, most with the neutral default.
  py::class_<LumoPluginParameter, PluginBase> base(lutils, "LumoPluginParameter");
  // A std::string must not be built from a null pointer, so a parameter without a name answers ""
  // here.
  base.def("getName", [](LumoPluginParameter &p) { return std::string(p.getName() ? p.getName() : ""); })
      .def("getCount", &LumoPluginParameter::getCount, py::arg("time") = 0.0)
      .def(
          "getType", [](LumoPluginParameter &p, int i, double t) { return int(p.getType(i, t)); }, py::arg("index") = 0,
          py::arg("time") = 0.0)
      .def("openList", &LumoPluginParameter::openList)
      .def("closeList", &LumoPluginParameter::closeList)
      .def("getFloat", &LumoPluginParameter::getFloat)
      .def("getDouble", &LumoPluginParameter::getDouble)
      .def("getVector", &LumoPluginParameter::getVector)
      .def("getColor", &LumoPluginParameter::getColor)
      .def("getAColor", &LumoPluginParameter::getAColor)
      .def("getMatrix", &LumoPluginParameter::getMatrix)
      .def("getTransform", &LumoPluginParameter::getTransform)
      .def("getPlugin", &pluginOf, py::return_value_policy::reference)
      .def("getObject", &objectOf, py::return_value_policy::reference)
      .def("getObject", &objectNamed, py::return_value_policy::reference)
      .def("getIntList", &intList)
      .def("getFloatList", &floatList)
      .def("getColorList", &colorList)
      .def("getVectorList", &vectorList);
  // getInt and getBool share one signature, so a single member pointer type picks the right
  // overload of each. getBool therefore answers an integer, not a Python bool.
  defineAll<int (LumoPluginParameter::*)(int, double)>(
      base, {{"getInt", &LumoPluginParameter::getInt}, {"getBool", &LumoPluginParameter::getBool}});
  // A plain one has its name and the neutral value of everything else.
  py::class_<DefParamBase, LumoPluginParameter>(lutils, "DefParamBase")
      .def(py::init([](std::string name) -> DefParamBase * { return new Named<DefParamBase>(std::move(name)); }));
}

// Within this function the order counts: pybind11 needs a base class registered before the class
// derived from it, so DefIntParam precedes DefBoolParam and DefRealParam precedes DefDoubleParam.
void bindSingleValues(LUtilsClass &lutils) {
  using IntP = Named<DefIntParam>;
  // Both setters are bound although the class holds an integer. DefBoolParam, bound as a subclass
  // of this one, gets them and getTexInt by inheritance.
  py::class_<IntP, DefParamBase>(lutils, "DefIntParam")
      .def(py::init<std::string, int>())
      .def("getTexInt", &texInt)
      .def("setInt", &setInt)
      .def("setBool", &setBool);
  using BoolP = Retyped<DefIntParam, paramtype_bool>;
  // The constructor reduces the number to a flag, so 5 is stored as 1. A later setBool does not
  // pass through here and hands its number on unchanged.
  py::class_<BoolP, IntP>(lutils, "DefBoolParam").def(py::init([](std::string n, int v) {
    return std::make_unique<BoolP>(std::move(n), v != 0 ? 1 : 0);
  }));
  using RealP = Named<DefRealParam>;
  // The second base lets Python pass the parameter itself wherever a TextureFloatInterface is
  // expected. pybind11 requires that interface to be registered before this line runs.
  py::class_<RealP, DefParamBase, TextureFloatInterface>(lutils, "DefRealParam")
      .def(py::init<std::string, double>())
      .def("getTexFloat", &texFloat)
      .def("getTexFloatBounds", &texFloatBounds);
  using DoubleP = Retyped<DefRealParam, paramtype_double>;
  py::class_<DoubleP, RealP>(lutils, "DefDoubleParam").def(py::init<std::string, double>());
  py::class_<Named<DefColorParam>, DefParamBase>(lutils, "DefColorParam")
      .def(py::init<std::string, const Color &>())
      .def("getTexColor", &texColor)
      .def("getTexColorBounds", &texColorBounds)
      .def("setColor", &setColor);
  py::class_<Named<DefAColorParam>, DefParamBase>(lutils, "DefAColorParam")
      .def(py::init<std::string, const AColor &>())
      .def("getTexColor", &texColor)
      .def("getTexColorBounds", &texColorBounds)
      .def("setAColor", &setAColor);
  py::class_<Named<DefVectorParam>, DefParamBase>(lutils, "DefVectorParam")
      .def(py::init<std::string, const Vector &>());
  py::class_<Named<DefMatrixParam>, DefParamBase>(lutils, "DefMatrixParam")
      .def(py::init<std::string, const Matrix &>());
  py::class_<Named<DefTransformParam>, DefParamBase>(lutils, "DefTransformParam")
      .def(py::init<std::string, const Transform &>());
  py::class_<PyDefStringParam, DefParamBase>(lutils, "DefStringParam")
      .def(py::init<std::string, const NullableText &>())
      .def(
          "getString",
          [](PyDefStringParam &p, int i, double t) {
            // Null is tested before text is made of it, so a parameter holding no string stays
            // distinct from one holding "".
            const char *s = p.getString(i, t);
            return s ? NullableText{false, s} : NullableText{};
          },
          py::arg("index") = 0, py::arg("time") = 0.0)
      .def("setString", &setString);
  // The parameter does not own the plug-in: it keeps its Python object.
  py::class_<PyDefPluginParam, DefParamBase>(lutils, "DefPluginParam")
      .def(py::init([](std::string name, py::object plugin, py::object out) {
             // For a constructor, keep_alive counts the new object as 1, so plugin, after name, is
             // argument 3. In setUserObject below the parameter is 1 and the plug-in 2.
             return std::make_unique<PyDefPluginParam>(std::move(name), nativeOf(plugin), out);
           }),
           py::arg("name"), py::arg("plugin"), py::arg("outName") = py::none(), py::keep_alive<1, 3>())
      .def("setUserObject", &setUserObject, py::keep_alive<1, 2>());
}

// The bases DefParamBase and LumoPluginParameter must already be registered, so bindParameterBase
// has to run first.
void bindLists(LUtilsClass &lutils) {
  py::class_<NamedList<DefIntListParam>, DefParamBase>(lutils, "DefIntListParam").def(py::init<std::string>());
  py::class_<NamedList<DefFloatListParam>, DefParamBase>(lutils, "DefFloatListParam").def(py::init<std::string>());
  py::class_<NamedList<DefColorListParam>, DefParamBase>(lutils, "DefColorListParam").def(py::init<std::string>());
  py::class_<NamedList<DefAColorListParam>, DefParamBase>(lutils, "DefAColorListParam").def(py::init<std::string>());
  // Of the typed number lists this one alone offers setCount to scripts.
  py::class_<NamedList<DefVectorListParam>, DefParamBase>(lutils, "DefVectorListParam")
      .def(py::init<std::string>())
      .def("setCount", &setVectorCount);
  py::class_<NamedList<DefMatrixListParam>, DefParamBase>(lutils, "DefMatrixListParam").def(py::init<std::string>());
  py::class_<NamedList<DefTransformListParam>, DefParamBase>(lutils, "DefTransformListParam")
      .def(py::init<std::string>());
  py::class_<Named<DefMtlMultiParam>, DefParamBase>(lutils, "DefMtlMultiParam").def(py::init<std::string>());
  py::class_<PyDefPluginListParam, DefParamBase>(lutils, "DefPluginListParam")
      .def(py::init<std::string>())
      .def(
          "addPlugin",
          [](PyDefPluginListParam &p, py::object plugin, py::object out) {
            // keepOut runs first and stores the name in the parameter, so the pointer addPlugin
            // receives outlives the Python string it came from.
            p.addPlugin(nativeOf(plugin), p.keepOut(out));
          },
          py::arg("plugin"), py::arg("outName") = py::none(), py::keep_alive<1, 2>())
      .def(
          "setPlugin",
          [](PyDefPluginListParam &p, int i, py::object plugin, py::object out) {
            // The index comes before the plug-in here, so the plug-in is argument 3 of keep_alive,
            // where addPlugin has it as 2. A wrong number would tie the lifetime of the wrong
            // object.
            p.setPlugin(i, nativeOf(plugin), p.keepOut(out));
          },
          py::arg("index"), py::arg("plugin"), py::arg("outName") = py::none(), py::keep_alive<1, 3>())
      .def(
          "__iadd__",
          [](PyDefPluginListParam &p, py::object plugin) -> PyDefPluginListParam & {
            // Python binds the name left of += to whatever is returned. Returning the same
            // parameter by reference makes pybind11 find its existing Python object, so the script
            // keeps that object and its kept plug-ins.
            p.addPlugin(nativeOf(plugin), nullptr);
            return p;
          },
          py::keep_alive<1, 2>())
      .def("setUserObject", &setUserObject, py::keep_alive<1, 2>())
      .def("reserve", &reservePlugins)
      .def("setCount", &setPluginCount);
  py::class_<PyDefStringListParam, LumoPluginParameter>(lutils, "DefStringListParam")
      .def(py::init([](const std::string &n) { return std::make_unique<DefStringListParam>(n.c_str()); }))
      .def("addString", [](DefStringListParam &p, const std::string &s) { p.addString(s.c_str()); })
      .def("getString", [](DefStringListParam &p, int i, double t) {
        const char *s = p.getString(i, t);
        // The text is copied into a Python string at once, so later changes to the list do not
        // affect what the script holds.
        return s ? py::object(py::str(s)) : py::object(py::none());
      });
  // No constructor is bound: scripts obtain these from createRowsParam, which checks the kind and
  // the values of the rows.
  py::class_<PyRowsParam, LumoPluginParameter>(lutils, "RowsParam")
      .def("rowCount", &RowsParam::rowCount, "The number of rows.");
  py::class_<PyMapChannelParam, LumoPluginParameter>(lutils, "MapChannelParam")
      .def(py::init<std::string>())
      .def("addChannel", &MapChannelParam::addChannel)
      .def("getChannel", &channelOf);
}

} // namespace

// Stands outside the unnamed namespace, so code beyond this source can call it. A parameter
// without the transform texture interface gives the zero transform, not the identity.
Transform texTransform(LumoPluginParameter &p, const Borrowed<LumoContext> &rc) {
  auto *t = partOf<TextureTransformInterface>(p, EXT_TEXTURE_TRANSFORM);
  return t ? t->getTexTransform(rc.get()) : Transform(0);
}

void bindParams(py::module_ &m, LUtilsClass &lutils) {
  m.def("createRowsParam", &rowsParam, py::arg("kind"), py::arg("name"), py::arg("rows"),
        "A parameter of a list of rows (GeomStaticNURBS's cvs and weights): rows is a sequence of sequences of "
        "values of kind \"integer\", \"float\", \"vector\" (LUtils.Vector) or \"color\" (LUtils.Color).");
  // The base classes come first because the two calls after it derive their classes from them, and
  // pybind11 refuses a class whose base is not registered.
  bindParameterBase(lutils);
  bindSingleValues(lutils);
  bindLists(lutils);

  m.def(
      "createListForType",
      [](const std::string &typeName, int count) -> py::object {
        // The kind settles the C++ element type of the table, which createListParam later compares
        // with its own kind. A call with "float" and 3 gives a Table of float with three cleared
        // entries.
        if (typeName == "integer") return newTable<int>(count);
        if (typeName == "float") return newTable<float>(count);
        if (typeName == "color") return newTable<Color>(count);
        if (typeName == "acolor") return newTable<AColor>(count);
        if (typeName == "vector") return newTable<Vector>(count);
        if (typeName == "matrix") return newTable<Matrix>(count);
        if (typeName == "transform") return newTable<Transform>(count);
        // The entries are Python objects, not native pointers, so the table itself keeps its
        // plug-ins alive while a script fills it.
        if (typeName == "plugin") return newTable<py::object>(count);
        if (typeName == "mapChannel") return newTable<MapChannel>(count);
        if (typeName == "string") return newTable<std::string>(count);
        unknownType(typeName);
      },
      py::arg("kind"), py::arg("count"),
      "A table of count entries for a list parameter: kind is \"integer\", \"float\", \"color\", \"acolor\", "
      "\"vector\", \"matrix\", \"transform\", \"plugin\", \"mapChannel\" or \"string\" (ValueError for others).");

  m.def(
      "createListParam",
      [](const std::string &typeName, const std::string &name, py::object values) -> py::object {
        // The tag is a null pointer used for its type alone and is not dereferenced. The reference
        // returned points into the Python table, so it holds while values does, which covers this
        // call.
        auto need = [&](auto *tag) -> auto & {
          using T = std::remove_pointer_t<decltype(tag)>;
          // Tested beforehand because a failed cast would surface as RuntimeError. A table made
          // for "integer" and passed with "float" thus gives TypeError.
          if (values.is_none() || !py::isinstance<Table<T>>(values))
            throw py::type_error("createListParam: the values of a \"" + typeName + "\" list are not its table type");
          return values.cast<Table<T> &>();
        };
        if (typeName == "integer") return py::cast(typedList<NamedList<DefIntListParam>>(name, need((int *)nullptr)));
        if (typeName == "float") return py::cast(typedList<NamedList<DefFloatListParam>>(name, need((float *)nullptr)));
        if (typeName == "color") return py::cast(typedList<NamedList<DefColorListParam>>(name, need((Color *)nullptr)));
        if (typeName == "acolor")
          return py::cast(typedList<NamedList<DefAColorListParam>>(name, need((AColor *)nullptr)));
        if (typeName == "vector")
          return py::cast(typedList<NamedList<DefVectorListParam>>(name, need((Vector *)nullptr)));
        if (typeName == "matrix")
          return py::cast(typedList<NamedList<DefMatrixListParam>>(name, need((Matrix *)nullptr)));
        if (typeName == "transform")
          return py::cast(typedList<NamedList<DefTransformListParam>>(name, need((Transform *)nullptr)));
        if (typeName == "plugin") {
          auto &t = need((py::object *)nullptr);
          auto p = std::make_unique<PyDefPluginListParam>(name);
          // An entry holding no object still takes its place as a null plug-in, so positions in
          // the parameter match those in the table: A, nothing, B becomes A, null, B.
          for (int i = 0; i < t.count(); ++i) p->setPlugin(i, t[i] ? nativeOf(t[i]) : nullptr);
          // The parameter must be a Python object before the next loop, since keep_alive_impl ties
          // the life of one Python object to another. From there the plug-ins live on even if the
          // script drops the table.
          py::object param = py::cast(std::move(p));
          // The parameter does not own the plug-ins: it keeps their objects.
          for (int i = 0; i < t.count(); ++i)
            if (t[i]) py::detail::keep_alive_impl(param, t[i]);
          return param;
        }
        if (typeName == "mapChannel") {
          auto &t = need((MapChannel *)nullptr);
          auto p = std::make_unique<PyMapChannelParam>(name);
          // Channels are appended in table order, so getChannel(i) answers a copy of what entry i
          // held at the time of this call.
          for (int i = 0; i < t.count(); ++i) p->addChannel(t[i]);
          return py::cast(std::move(p));
        }
        if (typeName == "string") {
          auto &t = need((std::string *)nullptr);
          auto p = std::make_unique<DefStringListParam>(name.c_str());
          // A new parameter starts without strings, and one is added for each entry, empty ones
          // included, so the indices agree with the table.
          for (int i = 0; i < t.count(); ++i) p->addString(t[i].c_str());
          return py::cast(std::move(p));
        }
        unknownType(typeName);
      },
      py::arg("kind"), py::arg("name"), py::arg("table"),
      "A list parameter named name of the entries of table, a table of createListForType(kind, ...); TypeError when "
      "the table is of another kind.");

  m.def(
      "hex_to_list",
      [](const std::string &text, const std::string &typeName) -> py::object {
        const size_t len = text.size();
        if (typeName == "integer") {
          auto t = std::make_unique<Table<int>>(100);
          // The division drops an incomplete last group, as the loop condition does: 20 digits
          // give two integers and the last four digits are ignored. The count and the loop must
          // keep the same group size, or entries would stay unwritten or be written past the end.
          t->setCount(int(len / 8), true);
          // The eight digits are taken as a bit pattern, most significant digit first, so
          // "0000000a" gives 10 and "ffffffff" gives -1.
          for (size_t o = 0, i = 0; o + 8 <= len; o += 8, ++i) (*t)[int(i)] = int(hexWord(text.substr(o, 8)));
          return py::cast(std::move(t));
        }
        if (typeName == "vector") {
          auto t = std::make_unique<Table<Vector>>(100);
          // Three groups of eight digits make one entry: "3f8000004000000040400000" gives the
          // single vector (1, 2, 3). Up to 23 digits left at the end are ignored.
          t->setCount(int(len / 24), true);
          for (size_t o = 0, i = 0; o + 24 <= len; o += 24, ++i)
            (*t)[int(i)] = Vector(bitsToFloat(hexWord(text.substr(o, 8))), bitsToFloat(hexWord(text.substr(o + 8, 8))),
                                  bitsToFloat(hexWord(text.substr(o + 16, 8))));
          return py::cast(std::move(t));
        }
        unknownType(typeName);
      },
      py::arg("text"), py::arg("kind"),
      "A table read from hexadecimal text: \"integer\" takes eight digits an entry, \"vector\" twenty-four (three "
      "floats' bits); ValueError for another kind.");
  m.def(
      "hex_to_float", [](const std::string &text) { return bitsToFloat(hexWord(text)); }, py::arg("text"),
      "The float whose 32 bits the eight hexadecimal digits of text give (the inverse of float_to_hex).");
  m.def(
      "float_to_hex",
      [](float value) {
        uint32_t u;
        // Python's double has already been rounded to single precision by the parameter type, so
        // 0.1 gives "3dcccccd", and hex_to_float returns that rounded value.
        std::memcpy(&u, &value, 4);
        char buf[16];
        // The padding to eight digits keeps leading zeros, so 0.0 gives "00000000". Joined results
        // can therefore be cut at every eighth digit, as hex_to_list does. The buffer has room for
        // the eight digits and the closing zero.
        std::snprintf(buf, sizeof buf, "%08" PRIx32, u);
        return std::string(buf);
      },
      py::arg("value"), "The 32 bits of the single-precision value as eight lower-case hexadecimal digits.");
}

} // namespace pylumo
