// PyLumo: the functions of the LUtils namespace on vectors, matrices,
// transforms and colours, registered by signature.
#include "python/pylumo.h"
#include "python/pylumo_value_ops.h"

namespace pylumo {

using namespace LUtils;

namespace {

template <class A, class B> auto product(const A &a, const B &b) { return a * b; }
template <class T> bool same(const T &a, const T &b) { return a == b; }
template <class T> bool differ(const T &a, const T &b) { return a != b; }
Vector sum(const Vector &a, const Vector &b) { return a + b; }
Vector difference(const Vector &a, const Vector &b) { return a - b; }
Vector componentProduct(const Vector &a, const Vector &b) { return LUtils::mul(a, b); }
Matrix scalarTimesMatrix(float s, const Matrix &m) { return m * s; }
Transform scalarTimesTransform(float s, const Transform &t) { return t * s; }
float vectorLength(const Vector &v) { return v.length(); }
float vectorLengthSqr(const Vector &v) { return v.lengthSqr(); }

} // namespace

void bindFunctions(py::module_ &, LUtilsClass &lutils) {
  defineStatic<Vector (*)(const Vector &, const Vector &)>(
      lutils,
      {{"addVectors", &sum}, {"subtractVectors", &difference}, {"mul", &componentProduct}, {"rotate", &ops::rotated}});
  defineStatic<Vector (*)(const Vector &)>(
      lutils, {{"normalize", &ops::unit}, {"normalize0", &ops::unit}, {"vabs", &ops::vabs}});
  defineStatic<float (*)(const Vector &)>(lutils, {{"length", &vectorLength},
                                                   {"lengthSqr", &vectorLengthSqr},
                                                   {"maxValue", &ops::maxValue},
                                                   {"minValue", &ops::minValue}});
  defineStatic<int (*)(const Vector &)>(lutils, {{"maxComponent", &ops::maxComponent},
                                                 {"maxRealComponent", &ops::maxRealComponent},
                                                 {"minComponent", &ops::minComponent}});
  defineStatic<Matrix (*)(const Matrix &)>(lutils, {{"negateMatrix", &ops::negatedM},
                                                    {"normalTransformMatrix", &ops::normalTransform},
                                                    {"normalize", &ops::normalizedColumns},
                                                    {"transpose", &ops::transpose}});
  defineStatic<Matrix (*)(float)>(
      lutils,
      {{"makeRotMatrixX", &ops::rotationX}, {"makeRotMatrixY", &ops::rotationY}, {"makeRotMatrixZ", &ops::rotationZ}});
  defineStatic<Transform (*)(const Transform &)>(lutils,
                                                 {{"inverse", &ops::inverseT}, {"negateTransform", &ops::negatedT}});
  defineStatic<bool (*)(const Vector &, const Vector &)>(
      lutils, {{"vectorIsEqual", &same<Vector>}, {"vectorNotEqual", &differ<Vector>}});
  defineStatic<bool (*)(const Matrix &, const Matrix &)>(
      lutils, {{"matrixIsEqual", &same<Matrix>}, {"matrixNotEqual", &differ<Matrix>}});
  defineStatic<bool (*)(const Transform &, const Transform &)>(
      lutils, {{"transformIsEqual", &same<Transform>}, {"transformNotEqual", &differ<Transform>}});
  defineStatic<Vector (*)(const Transform &, const Vector &)>(lutils,
                                                              {{"multiplyTransformByVector", &ops::transformPoint}});
  lutils.def_static("dotMatrix", &ops::outer)
      .def_static("mixed", &ops::mixed)
      .def_static("multiplyMatrixByMatrix", &product<Matrix, Matrix>)
      .def_static("multiplyMatrixByScalar", &product<Matrix, float>)
      .def_static("multiplyMatrixByVector", &product<Matrix, Vector>)
      .def_static("multiplyScalarByMatrix", &scalarTimesMatrix)
      .def_static("multiplyScalarByTransform", &scalarTimesTransform)
      .def_static("multiplyTransformByScalar", &product<Transform, float>)
      .def_static("multiplyTransformByTransform", &product<Transform, Transform>)
      .def_static("multiplyVectorByMatrix", &product<Vector, Matrix>)
      .def_static("multiplyVectorByScalar", &product<Vector, float>)
      .def_static("multiplyVectorByTransform", &ops::vectorTimesTransform)
      .def_static("pow_color", &ops::powColor)
      .def_static("rotate", &ops::rotatedM);
}

} // namespace pylumo
