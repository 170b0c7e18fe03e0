// PyLumo: the value types (colour, colour with alpha, vector, matrix,
// transform, mapping channel), the tables and the reference lists.
#include <charconv>
#include <locale>
#include <sstream>

#include "python/pylumo.h"
#include "python/pylumo_value_ops.h"
#include "utils/containers/ref_list.h"
#include "utils/containers/string_element.h"
#include "utils/containers/table.h"
#include "utils/math/math.h"
#include "utils/params/map_channel_param.h"

namespace pylumo {

using namespace LUtils;

namespace {

// Numbers in the texts are written as the standard stream does in the "C"
// locale, whatever the process locale.
class CText : public std::ostringstream {
public:
  // A new stream takes the global locale, so without this a host that sets a decimal comma would
  // turn 2.5 into "2,5" and blur the separators.
  CText() { imbue(std::locale::classic()); }
};

// Writes head and then the values with ", " between them, leaving the closing bracket to the
// caller because the texts end differently. joined("LUtils::Vector(", 1.0f, 2.5f, 0.0f) gives
// "LUtils::Vector(1, 2.5, 0".
template <class... A> std::string joined(const char *head, A... values) {
  CText out;
  out << head;
  // Zero at the first value, so no separator precedes it. The comma fold runs left to right, which
  // keeps the values in argument order.
  int i = 0;
  ((out << (i++ ? ", " : "") << values), ...);
  return out.str();
}

// The passes after the first close the bracket of the column before them, and the last bracket
// stays open for the caller to close. The identity gives "[ 1, 0, 0 ], [ 0, 1, 0 ], [ 0, 0, 1".
std::string columns(const Matrix &m) {
  CText out;
  for (int i = 0; i < 3; ++i) out << (i ? " ], " : "") << "[ " << m.f[i].x << ", " << m.f[i].y << ", " << m.f[i].z;
  return out.str();
}

std::string colorText(const Color &c) { return joined("LUtils::Color(", c.r, c.g, c.b) + ")"; }
// The blank after the parenthesis belongs to the text, as in vectorText and transformText;
// colorText and matrixText end without one.
std::string acolorText(const AColor &c) {
  return joined("LUtils::AColor(", c.color.r, c.color.g, c.color.b, c.alpha) + ") ";
}
std::string vectorText(const Vector &v) { return joined("LUtils::Vector(", v.x, v.y, v.z) + ") "; }
std::string matrixText(const Matrix &m) { return "LUtils::Matrix(" + columns(m) + " ] )"; }
// Closes what its two helpers leave open: " ] )" ends the matrix, and " ] ) ) " ends the offset's
// bracket, the vector and the transform.
std::string transformText(const Transform &t) {
  return "LUtils::Transform( LUtils::Matrix(" + columns(t.m) + " ] ), " +
         joined("LUtils::Vector( [ ", t.offs.x, t.offs.y, t.offs.z) + " ] ) ) ";
}

// The reprs read as the expression that makes the value again, in LUtils's
// names, each number in the fewest digits that give its float back.
std::string number(float v) {
  // The shortest form of a float, sign and exponent included, takes far fewer than 32 characters,
  // so the conversion cannot run out of room and its error code is not looked at. to_chars writes
  // no terminating zero, hence the string is built from the two ends.
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  std::string s(buf, end);
  // Whole numbers come out bare, and ".0" makes them Python floats: 1 becomes "1.0". A point, an
  // exponent ("1e+20") or the letters of "inf" and "nan" show that nothing may be appended.
  if (s.find_first_of(".eina") == std::string::npos) s += ".0";
  return s;
}
std::string vectorRepr(const Vector &v) {
  return "Vector(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}
std::string colorRepr(const Color &c) { return "Color(" + number(c.r) + ", " + number(c.g) + ", " + number(c.b) + ")"; }
std::string acolorRepr(const AColor &c) {
  return "AColor(" + number(c.color.r) + ", " + number(c.color.g) + ", " + number(c.color.b) + ", " + number(c.alpha) +
         ")";
}
// Prints the columns f[0] to f[2], the order in which the constructor from three vectors takes
// them.
std::string matrixRepr(const Matrix &m) {
  return "Matrix(" + vectorRepr(m.f[0]) + ", " + vectorRepr(m.f[1]) + ", " + vectorRepr(m.f[2]) + ")";
}
std::string transformRepr(const Transform &t) {
  return "Transform(" + matrixRepr(t.m) + ", " + vectorRepr(t.offs) + ")";
}

// The in-place operators give the new value, which Python binds to the name.
template <class T> T addTo(T &a, const T &b) { return a = a + b; }
// Like its neighbours it writes the left operand and also returns it by value. After w = v; v -= u
// both names hold the difference, but v is now a new object and w the old one.
template <class T> T subtractFrom(T &a, const T &b) { return a = a - b; }
template <class T> T scaleBy(T &a, float f) { return a = a * f; }
Color divideColor(Color &a, float f) { return a = a / f; }
Vector divideVector(Vector &a, float f) { return a = a / f; }
// Colour and alpha are divided separately, so alpha shrinks along with the colour.
AColor divideAColor(AColor &a, float f) { return a = AColor(a.color / f, a.alpha / f); }
bool colorsEqual(const Color &a, const Color &b) { return a == b; }
bool colorsDiffer(const Color &a, const Color &b) { return a != b; }

// Index checked against a count; negative counts from the end.
int checkedIndex(int i, int count) {
  // With a count of 5, -1 becomes 4 and -5 becomes 0, while -6 becomes -1 and is refused below.
  // With a count of 0 no index passes.
  if (i < 0) i += count;
  // Must stay an IndexError: the tables and lists define no __iter__, so a Python for loop counts
  // up from 0 and stops at this exception.
  if (i < 0 || i >= count) throw py::index_error("index out of range");
  return i;
}

// Binds one table class. The caller supplies get and set, which convert between an element and a
// Python object, so that plug-in tables can add their own rules; both are copied into the bound
// functions and live as long as these.
template <class T, class Get, class Set> void bindTable(LUtilsClass &lutils, const char *name, Get get, Set set) {
  py::class_<Table<T>>(lutils, name)
      .def(py::init([](int n) {
             auto t = std::make_unique<Table<T>>(100);
             // The same function serves setCount, so a new table and a resized one get their
             // elements in the same way. If it throws, the unique_ptr frees the table.
             setCountCleared(*t, n);
             return t;
           }),
           py::arg("count"))
      .def("setCount", &setCountCleared<T>)
      .def("__len__", [](const Table<T> &t) { return t.count(); })
      .def("__getitem__", [get](Table<T> &t, int i) { return get(t[checkedIndex(i, t.count())]); })
      .def("__setitem__", [set](Table<T> &t, int i, py::object v) { set(t[checkedIndex(i, t.count())], v); });
}

// Casting an lvalue copies it, so t[0].x = 1 changes a temporary and not the table. To change an
// element, read it, alter it and assign it back with t[0] = v.
template <class T> auto plainGet() {
  return [](T &v) { return py::cast(v); };
}
// The cast comes before the assignment, so a value of the wrong type raises and the slot keeps
// what it had.
template <class T> auto plainSet() {
  return [](T &slot, py::object v) { slot = v.cast<T>(); };
}

// A reference list owned by its wrapper: a new shared array, or another
// holder of the array of the list it copies.
template <class T> std::unique_ptr<RefList<T>> newRefList(int n) {
  // Checked before the count reaches the array's allocation; 0 is let through and asks for an
  // empty list.
  if (n < 0) throw py::value_error("a list cannot have a negative size");
  return std::make_unique<RefList<T>>(n);
}
template <class T> int refListSize(const RefList<T> &l) { return l.size(); }
// Returns a copy, as the tables do, so a changed item has to be assigned back through __setitem__.
template <class T> T refListItem(const RefList<T> &l, int i) { return l[checkedIndex(i, l.size())]; }
template <class T> void setRefListItem(RefList<T> &l, int i, const T &v) { l[checkedIndex(i, l.size())] = v; }
template <class T> void freeRefList(RefList<T> &l) { l.freeMem(); }

// The argument's type picks the constructor: an int makes a new array, a list of the same class
// shares the array. Unlike the tables, the lists offer no way to resize.
template <class T> void bindRefList(LUtilsClass &lutils, const char *name) {
  py::class_<RefList<T>>(lutils, name)
      .def(py::init(&newRefList<T>))
      .def(py::init<const RefList<T> &>())
      .def("freeMem", &freeRefList<T>)
      .def("size", &refListSize<T>)
      .def("__len__", &refListSize<T>)
      .def("__getitem__", &refListItem<T>)
      .def("__setitem__", &setRefListItem<T>);
}

// C is deduced from cls alone, as typename C::type is not a deduced position. A text function for
// another type therefore fails to compile.
template <class C> void defineStr(C &cls, std::string (*text)(const typename C::type &)) { cls.def("__str__", text); }
template <class C> void defineRepr(C &cls, std::string (*text)(const typename C::type &)) { cls.def("__repr__", text); }

// Color is registered before AColor because pybind11 writes a signature when a method is bound and
// can name just the classes it already knows.
void bindColors(LUtilsClass &lutils) {
  py::class_<Color> color(lutils, "Color");
  color.def(py::init([]() { return Color(0.0f); }))
      .def(py::init<float, float, float>())
      .def(py::init<const Color &>())
      .def_readwrite("r", &Color::r)
      .def_readwrite("g", &Color::g)
      .def_readwrite("b", &Color::b)
      .def("__eq__", &colorsEqual)
      .def("__ne__", &colorsDiffer);
  defineStr(color, &colorText);
  // str() keeps the stream's six significant digits, repr() as many as the float needs: 16777216
  // shows as 1.67772e+07 in the first and 16777216.0 in the second.
  defineRepr(color, &colorRepr);
  // The optional arguments are overloads of the shorter forms.
  defineAll<void (*)(Color &)>(color, {{"clampMax", &ops::clampMax},
                                       {"clampMin", &ops::clampMin},
                                       {"clampMinMax", &ops::clampMinMax},
                                       {"makeValid", &ops::makeValid},
                                       {"makeWhite", &ops::makeWhite},
                                       {"makeWhiteComplement", &ops::makeWhiteComplement},
                                       {"makeZero", &ops::makeZeroColor}});
  // The template argument fixes the signature of the whole table, so a row with another signature
  // does not compile and needs a table of its own.
  defineAll<void (*)(Color &, float)>(color, {{"clampMin", &ops::clampMinTo},
                                              {"clampMinMax", &ops::clampMinMaxFrom},
                                              {"contrast", &ops::contrast},
                                              {"saturate", &ops::saturate}});
  // Completes the overloads: clampMinMax now takes zero, one or two numbers and contrast one or
  // two. No two forms of a name take the same number of arguments, so the order of these tables
  // does not decide which one is called.
  defineAll<void (*)(Color &, float, float)>(color,
                                             {{"clampMinMax", &ops::clampMinMaxTo}, {"contrast", &ops::contrastAbout}});
  defineAll<float (*)(const Color &)>(color, {{"intensity", &ops::intensity},
                                              {"length", &ops::length},
                                              {"lengthSqr", &ops::lengthSqr},
                                              {"maxComponentValue", &ops::maxComponentValue},
                                              {"minComponentValue", &ops::minComponentValue},
                                              {"power", &ops::power}});
  // These return int, so Python gets a number and not a bool.
  defineAll<int (*)(const Color &)>(color, {{"isBlack", &ops::isBlack}, {"isValid", &ops::isValid}});
  defineAll<Color (*)(const Color &)>(color, {{"whiteComplement", &ops::whiteComplement}, {"__neg__", &ops::negated}});
  // The left operand is a non-const reference because addTo and subtractFrom write it; the table
  // above takes const references and gives new colours.
  defineAll<Color (*)(Color &, const Color &)>(color,
                                               {{"__iadd__", &addTo<Color>}, {"__isub__", &subtractFrom<Color>}});
  defineAll<Color (*)(Color &, float)>(color, {{"__imul__", &scaleBy<Color>}, {"__itruediv__", &divideColor}});
  color.def("makeIntColor", &ops::makeIntColor).def("set", &ops::setColor);

  // The color field is handed out as a reference into its owner, so a.color.r = 0.5 writes the
  // AColor itself.
  py::class_<AColor> acolor(lutils, "AColor");
  acolor.def(py::init([]() { return AColor(0.0f, 0.0f, 0.0f, 0.0f); }))
      .def(py::init<float, float, float, float>())
      .def(py::init<const AColor &>())
      .def_readwrite("color", &AColor::color)
      .def_readwrite("alpha", &AColor::alpha)
      .def("lengthSqr", &ops::lengthSqrA)
      .def("set", &ops::setA)
      .def("set", &ops::setA4);
  defineStr(acolor, &acolorText);
  defineRepr(acolor, &acolorRepr);
  defineAll<void (*)(AColor &)>(acolor,
                                {{"makeWhiteComplement", &ops::makeWhiteComplementA}, {"makeZero", &ops::makeZeroA}});
  defineAll<AColor (*)(const AColor &)>(acolor,
                                        {{"whiteComplement", &ops::whiteComplementA}, {"__neg__", &ops::negatedA}});
  defineAll<AColor (*)(AColor &, const AColor &)>(acolor,
                                                  {{"__iadd__", &addTo<AColor>}, {"__isub__", &subtractFrom<AColor>}});
  defineAll<AColor (*)(AColor &, float)>(acolor, {{"__imul__", &scaleBy<AColor>}, {"__itruediv__", &divideAColor}});
}

// Vector, Matrix and Transform are bound in this order because the constructors of the later
// classes name the earlier ones in their signatures.
void bindGeometry(LUtilsClass &lutils) {
  py::class_<Vector> vector(lutils, "Vector");
  vector.def(py::init([]() { return Vector(0.0f, 0.0f, 0.0f); }))
      .def(py::init<const Vector &>())
      .def(py::init<float, float, float>())
      .def_readwrite("x", &Vector::x)
      .def_readwrite("y", &Vector::y)
      .def_readwrite("z", &Vector::z)
      .def("set", &ops::setV)
      .def("setSize", &ops::setSize)
      .def("rotate", &ops::rotateV);
  defineStr(vector, &vectorText);
  defineRepr(vector, &vectorRepr);
  // Both getUnitVector names share one function, so they treat a zero vector alike; the same holds
  // for the makeNormalized pair below.
  defineAll<Vector (*)(const Vector &)>(
      vector, {{"getUnitVector", &ops::unit}, {"getUnitVector0", &ops::unit}, {"__neg__", &ops::negatedV}});
  defineAll<float (*)(const Vector &)>(vector, {{"length", &ops::lengthV}, {"lengthSqr", &ops::lengthSqrV}});
  defineAll<void (*)(Vector &)>(vector, {{"makeNormalized", &ops::makeNormalized},
                                         {"makeNormalized0", &ops::makeNormalized},
                                         {"makeZero", &ops::makeZeroV}});
  defineAll<Vector (*)(Vector &, const Vector &)>(vector,
                                                  {{"__iadd__", &addTo<Vector>}, {"__isub__", &subtractFrom<Vector>}});
  defineAll<Vector (*)(Vector &, float)>(vector, {{"__imul__", &scaleBy<Vector>}, {"__itruediv__", &divideVector}});

  py::class_<Matrix> matrix(lutils, "Matrix");
  // Matrix(n) of the C++ class leaves the matrix unset for n other than 0
  // and 1; Python never sees memory it did not write: zeros then.
  matrix.def(py::init([]() { return Matrix(1); }))
      .def(py::init([](int i) { return Matrix(i == 1 ? 1 : 0); }))
      .def(py::init<const Vector &, const Vector &, const Vector &>())
      .def(py::init<const Matrix &>())
      // The columns are views of the matrix: m.f[0].x = 1 writes the matrix
      // (and keeps it alive); the tuple itself refuses item assignment.
      .def_property(
          "f",
          [](py::object self) {
            // The getter takes the Python object and not a Matrix reference, because
            // reference_internal needs the parent object to tie the lifetime of the column views
            // to it.
            Matrix &m = self.cast<Matrix &>();
            auto column = [&](int i) { return py::cast(&m.f[i], py::return_value_policy::reference_internal, self); };
            return py::make_tuple(column(0), column(1), column(2));
          },
          [](Matrix &m, py::sequence s) {
            // Checked before the first write, so a sequence of the wrong length leaves the matrix
            // as it was. The vectors are copied in; changing them later does not touch the matrix.
            if (py::len(s) != 3) throw py::value_error("three column vectors");
            for (int i = 0; i < 3; ++i) m.f[i] = s[i].cast<Vector>();
          })
      .def("addTranspose", &ops::addTranspose)
      .def("makeDotProd", &ops::makeDotProd)
      .def("set", &ops::setM);
  defineStr(matrix, &matrixText);
  defineRepr(matrix, &matrixRepr);
  defineAll<void (*)(Matrix &, const Vector &)>(
      matrix, {{"addDiagonal", &ops::addDiagonal}, {"makeDiagonal", &ops::makeDiagonal}, {"rotate", &ops::rotateM}});
  // A singular matrix inverts to the zero matrix either way.
  defineAll<void (*)(Matrix &)>(matrix, {{"makeIdentity", &ops::makeIdentity},
                                         {"makeInverse", &ops::makeInverse},
                                         {"makeInverse0", &ops::makeInverse},
                                         {"makeOrthogonal", &ops::makeOrthogonal},
                                         {"makeOrthonormal", &ops::makeOrthonormal},
                                         {"makeTranspose", &ops::makeTranspose},
                                         {"makeZero", &ops::makeZeroM}});
  // The unary plus turns each lambda into the plain function pointer that the table holds. f
  // stores columns, so setCol is a single assignment.
  defineAll<void (*)(Matrix &, int, const Vector &)>(
      matrix, {{"setCol", +[](Matrix &m, int i, const Vector &v) { m.f[checkedIndex(i, 3)] = v; }},
               {"setRow", +[](Matrix &m, int i, const Vector &v) {
                  // A row is spread over the three columns. setRow(-1, v) makes i 2 and writes
                  // f[0][2], f[1][2] and f[2][2] from v[0], v[1] and v[2].
                  i = checkedIndex(i, 3);
                  for (int c = 0; c < 3; ++c) m.f[c][i] = v[c];
                }}});

  py::class_<Transform> transform(lutils, "Transform");
  // Follows the rule of Matrix: no argument or 1 gives Transform(1), and other integers give
  // Transform(0).
  transform.def(py::init([]() { return Transform(1); }))
      .def(py::init([](int i) { return Transform(i == 1 ? 1 : 0); }))
      .def(py::init<const Matrix &, const Vector &>())
      .def(py::init<const Transform &>())
      .def_readwrite("m", &Transform::m)
      .def_readwrite("offs", &Transform::offs)
      .def("transformVec", &ops::transformPoint)
      .def("__imul__", &scaleBy<Transform>);
  defineStr(transform, &transformText);
  defineRepr(transform, &transformRepr);
  defineAll<void (*)(Transform &)>(
      transform,
      {{"makeIdentity", &ops::makeIdentityT}, {"makeInverse", &ops::makeInverseT}, {"makeZero", &ops::makeZeroT}});
  defineAll<Transform (*)(Transform &, const Transform &)>(
      transform, {{"__iadd__", &addTo<Transform>}, {"__isub__", &subtractFrom<Transform>}});
}

} // namespace

// The colour and geometry classes come first, so that they are registered when the reference lists
// name them as item types.
void bindValues(py::module_ &, LUtilsClass &lutils) {
  bindColors(lutils);
  bindGeometry(lutils);

  // Reading a field gives a view into the channel, so ch.verts[0] = v writes the channel's own
  // table, whereas ch.verts[0].x = 1 changes a copied element.
  py::class_<MapChannel>(lutils, "MapChannel")
      .def(py::init<>())
      .def(py::init<const MapChannel &>())
      // The tables are the channel's own; assigning one copies its elements.
      .def_readwrite("verts", &MapChannel::verts)
      .def_readwrite("faces", &MapChannel::faces)
      .def_readwrite("idx", &MapChannel::idx);

  bindTable<int>(lutils, "IntTable", plainGet<int>(), plainSet<int>());
  bindTable<float>(lutils, "FloatTable", plainGet<float>(), plainSet<float>());
  bindTable<Color>(lutils, "ColorTable", plainGet<Color>(), plainSet<Color>());
  bindTable<AColor>(lutils, "AColorTable", plainGet<AColor>(), plainSet<AColor>());
  bindTable<Vector>(lutils, "VectorTable", plainGet<Vector>(), plainSet<Vector>());
  bindTable<Matrix>(lutils, "MatrixTable", plainGet<Matrix>(), plainSet<Matrix>());
  bindTable<Transform>(lutils, "TransformTable", plainGet<Transform>(), plainSet<Transform>());
  // Reading an item copies the whole channel with its tables, so edits need t[i] = channel to take
  // effect.
  bindTable<MapChannel>(lutils, "MapChannelTable", plainGet<MapChannel>(), plainSet<MapChannel>());
  bindTable<std::string>(lutils, "StringTable", plainGet<std::string>(), plainSet<std::string>());
  // Plug-in tables hold Python handles (a plug-in object, or None).
  bindTable<py::object>(
      lutils, "PluginTable", [](py::object &o) { return o ? o : py::object(py::none()); },
      [](py::object &slot, py::object v) {
        // Refuses foreign objects before the slot is written. None is accepted and stored as such,
        // and the getter shows an empty handle as None too.
        if (!v.is_none() && !py::isinstance<PluginBase>(v)) throw py::type_error("a plug-in or None");
        // The handle counts as a reference, so the plug-in's Python object stays alive while the
        // slot holds it.
        slot = v;
      });

  // No get or set is passed here: the item functions have typed signatures, and pybind11 converts
  // the items itself.
  bindRefList<int>(lutils, "IntRefList");
  bindRefList<float>(lutils, "FloatRefList");
  bindRefList<Color>(lutils, "ColorRefList");
  bindRefList<Vector>(lutils, "VectorRefList");
}

} // namespace pylumo
