// PyLumo: the value types (colour, vector, matrix, transform), the tables
// and the vector functions of the LUtils namespace.
#include <pybind11/operators.h>

#include <sstream>

#include "python/pylumo.h"
#include "utils/containers/string_element.h"
#include "utils/containers/table.h"
#include "utils/math/math.h"
#include "utils/params/map_channel_param.h"

namespace pylumo {

using namespace LUtils;

namespace {

template <class... A> std::string joined(const char *head, A... values) {
  std::ostringstream out;
  out << head;
  int i = 0;
  ((out << (i++ ? ", " : "") << values), ...);
  return out.str();
}

std::string columns(const Matrix &m) {
  std::ostringstream out;
  for (int i = 0; i < 3; ++i)
    out << (i ? " ], " : "") << "[ " << m.f[i].x << ", " << m.f[i].y << ", " << m.f[i].z;
  return out.str();
}

// Index checked against the table's count.
template <class T> int checked(const Table<T> &t, int i) {
  if (i < 0) i += t.count();
  if (i < 0 || i >= t.count()) throw py::index_error("table index out of range");
  return i;
}

template <class T, class Get, class Set>
void bindTable(LUtilsClass &lutils, const char *name, Get get, Set set) {
  py::class_<Table<T>>(lutils, name)
      .def(py::init([](int n) {
             auto t = std::make_unique<Table<T>>(100);
             if (n > 0) t->setCount(n, true);
             return t;
           }),
           py::arg("count"))
      .def("setCount", [](Table<T> &t, int n) { t.setCount(n < 0 ? 0 : n, true); })
      .def("__len__", [](const Table<T> &t) { return t.count(); })
      .def("__getitem__", [get](Table<T> &t, int i) { return get(t[checked(t, i)]); })
      .def("__setitem__", [set](Table<T> &t, int i, py::object v) { set(t[checked(t, i)], v); });
}

template <class T> auto plainGet() {
  return [](T &v) { return py::cast(v); };
}
template <class T> auto plainSet() {
  return [](T &slot, py::object v) { slot = v.cast<T>(); };
}

} // namespace

void bindValues(py::module_ &, LUtilsClass &lutils) {
  py::class_<Color>(lutils, "Color")
      .def(py::init([]() { return Color(0.0f); }))
      .def(py::init<float, float, float>())
      .def(py::init<const Color &>())
      .def_readwrite("r", &Color::r)
      .def_readwrite("g", &Color::g)
      .def_readwrite("b", &Color::b)
      .def("__str__", [](const Color &c) { return joined("LUtils::Color(", c.r, c.g, c.b) + ")"; })
      .def("__eq__", [](const Color &a, const Color &b) { return a.r == b.r && a.g == b.g && a.b == b.b; })
      .def("__ne__", [](const Color &a, const Color &b) { return !(a.r == b.r && a.g == b.g && a.b == b.b); })
      .def("__neg__", [](const Color &a) { return Color(-a.r, -a.g, -a.b); })
      .def("__iadd__", [](Color &a, const Color &b) { return a = a + b; })
      .def("__isub__", [](Color &a, const Color &b) { return a = a - b; })
      .def("__imul__", [](Color &a, float f) { return a = a * f; })
      .def("__itruediv__", [](Color &a, float f) { return a = a / f; })
      .def("set", [](Color &c, float r, float g, float b) { c = Color(r, g, b); })
      .def("intensity", &Color::intensity)
      .def("makeZero", [](Color &c) { c = Color(0.0f); })
      .def("makeWhite", [](Color &c) { c = Color(1.0f); })
      .def("isBlack", [](const Color &c) { return int(c.r <= 0.0f && c.g <= 0.0f && c.b <= 0.0f); })
      .def("lengthSqr", [](const Color &c) { return c.r * c.r + c.g * c.g + c.b * c.b; })
      .def("whiteComplement", [](const Color &c) { return Color(1.0f - c.r, 1.0f - c.g, 1.0f - c.b); });

  py::class_<AColor>(lutils, "AColor")
      .def(py::init([]() { return AColor(0.0f, 0.0f, 0.0f, 0.0f); }))
      .def(py::init<float, float, float, float>())
      .def(py::init<const AColor &>())
      .def_readwrite("color", &AColor::color)
      .def_readwrite("alpha", &AColor::alpha)
      .def("__str__",
           [](const AColor &c) { return joined("LUtils::AColor(", c.color.r, c.color.g, c.color.b, c.alpha) + ") "; })
      .def("set", [](AColor &c, const Color &col, float a) { c = AColor(col.r, col.g, col.b, a); })
      .def("set", [](AColor &c, float r, float g, float b, float a) { c = AColor(r, g, b, a); })
      .def("makeZero", [](AColor &c) { c = AColor(0.0f, 0.0f, 0.0f, 0.0f); });

  py::class_<Vector>(lutils, "Vector")
      .def(py::init([]() { return Vector(0.0f, 0.0f, 0.0f); }))
      .def(py::init<const Vector &>())
      .def(py::init<float, float, float>())
      .def_readwrite("x", &Vector::x)
      .def_readwrite("y", &Vector::y)
      .def_readwrite("z", &Vector::z)
      .def("__str__", [](const Vector &v) { return joined("LUtils::Vector(", v.x, v.y, v.z) + ") "; })
      .def("__neg__", [](const Vector &a) { return -a; })
      .def("__iadd__", [](Vector &a, const Vector &b) { return a = a + b; })
      .def("__isub__", [](Vector &a, const Vector &b) { return a = a - b; })
      .def("__imul__", [](Vector &a, float f) { return a = a * f; })
      .def("__itruediv__", [](Vector &a, float f) { return a = a / f; })
      .def("set", [](Vector &v, float x, float y, float z) { v = Vector(x, y, z); })
      .def("length", &Vector::length)
      .def("lengthSqr", &Vector::lengthSqr)
      .def("makeZero", [](Vector &v) { v = Vector(0.0f, 0.0f, 0.0f); })
      .def("getUnitVector", [](const Vector &v) { return normalize(v); });

  py::class_<Matrix>(lutils, "Matrix")
      .def(py::init([]() { return Matrix(1); }))
      .def(py::init<int>())
      .def(py::init<const Vector &, const Vector &, const Vector &>())
      .def(py::init<const Matrix &>())
      .def_property(
          "f", [](const Matrix &m) { return py::make_tuple(m.f[0], m.f[1], m.f[2]); },
          [](Matrix &m, py::sequence s) {
            if (py::len(s) != 3) throw py::value_error("three column vectors");
            for (int i = 0; i < 3; ++i) m.f[i] = s[i].cast<Vector>();
          })
      .def("__str__", [](const Matrix &m) { return "LUtils::Matrix(" + columns(m) + " ] )"; })
      .def("makeIdentity", [](Matrix &m) { m = Matrix(1); })
      .def("makeZero", [](Matrix &m) { m = Matrix(0); })
      .def("set", [](Matrix &m, const Vector &a, const Vector &b, const Vector &c) { m = Matrix(a, b, c); })
      .def("setCol", [](Matrix &m, int i, const Vector &v) {
        if (i < 0 || i > 2) throw py::index_error("column 0 to 2");
        m.f[i] = v;
      });

  py::class_<Transform>(lutils, "Transform")
      .def(py::init([]() { return Transform(1); }))
      .def(py::init<int>())
      .def(py::init<const Matrix &, const Vector &>())
      .def(py::init<const Transform &>())
      .def_readwrite("m", &Transform::m)
      .def_readwrite("offs", &Transform::offs)
      .def("__str__",
           [](const Transform &t) {
             std::ostringstream out;
             out << "LUtils::Transform( LUtils::Matrix(" << columns(t.m) << " ] ), LUtils::Vector( [ " << t.offs.x
                 << ", " << t.offs.y << ", " << t.offs.z << " ] ) ) ";
             return out.str();
           })
      .def("__iadd__", [](Transform &a, const Transform &b) { return a = a + b; })
      .def("__isub__", [](Transform &a, const Transform &b) { return a = a - b; })
      .def("__imul__", [](Transform &a, float f) { return a = a * f; })
      .def("makeIdentity", [](Transform &t) { t = Transform(1); })
      .def("makeZero", [](Transform &t) { t = Transform(0); })
      .def("transformVec", [](const Transform &t, const Vector &v) { return t * v; });

  py::class_<MapChannel>(lutils, "MapChannel")
      .def(py::init<>())
      .def_property_readonly("verts", [](MapChannel &c) -> Table<Vector> & { return c.verts; },
                             py::return_value_policy::reference_internal)
      .def_property_readonly("faces", [](MapChannel &c) -> Table<int> & { return c.faces; },
                             py::return_value_policy::reference_internal)
      .def_readwrite("idx", &MapChannel::idx);

  bindTable<int>(lutils, "IntTable", plainGet<int>(), plainSet<int>());
  bindTable<float>(lutils, "FloatTable", plainGet<float>(), plainSet<float>());
  bindTable<Color>(lutils, "ColorTable", plainGet<Color>(), plainSet<Color>());
  bindTable<AColor>(lutils, "AColorTable", plainGet<AColor>(), plainSet<AColor>());
  bindTable<Vector>(lutils, "VectorTable", plainGet<Vector>(), plainSet<Vector>());
  bindTable<Matrix>(lutils, "MatrixTable", plainGet<Matrix>(), plainSet<Matrix>());
  bindTable<Transform>(lutils, "TransformTable", plainGet<Transform>(), plainSet<Transform>());
  bindTable<MapChannel>(lutils, "MapChannelTable", plainGet<MapChannel>(), plainSet<MapChannel>());
  bindTable<std::string>(lutils, "StringTable", plainGet<std::string>(), plainSet<std::string>());
  // Plug-in tables hold Python handles (a plug-in of a manager, or None).
  bindTable<py::object>(
      lutils, "PluginTable", [](py::object &o) { return o ? o : py::object(py::none()); },
      [](py::object &slot, py::object v) {
        if (!v.is_none() && !py::isinstance<PyPluginBase>(v)) throw py::type_error("a plug-in or None");
        slot = v;
      });

  lutils.def_static("length", [](const Vector &v) { return v.length(); });
  lutils.def_static("lengthSqr", [](const Vector &v) { return v.lengthSqr(); });
  lutils.def_static("normalize", [](const Vector &v) { return normalize(v); });
  lutils.def_static("addVectors", [](const Vector &a, const Vector &b) { return a + b; });
  lutils.def_static("subtractVectors", [](const Vector &a, const Vector &b) { return a - b; });
  lutils.def_static("mul", [](const Vector &a, const Vector &b) { return LUtils::mul(a, b); });
  lutils.def_static("multiplyTransformByVector", [](const Transform &t, const Vector &v) { return t * v; });
  lutils.def_static("multiplyTransformByTransform", [](const Transform &a, const Transform &b) { return a * b; });
  lutils.def_static("inverse", [](const Transform &t) {
    Transform out;
    t.invert(out);
    return out;
  });
  lutils.def_static("vectorIsEqual", [](const Vector &a, const Vector &b) { return a == b; });
  lutils.def_static("transformIsEqual", [](const Transform &a, const Transform &b) { return a == b; });
}

} // namespace pylumo
