// PyLumo: the functions of the LUtils namespace on vectors, matrices,
// transforms and colours, registered by signature.
#include "python/pylumo.h"
#include "python/pylumo_value_ops.h"

namespace pylumo {

using namespace LUtils;

namespace {

// The result type follows from the operands: a Matrix times a Vector gives a Vector, a Matrix
// times a Matrix a Matrix. The operands stay in the order given, which matters because matrix
// products do not commute. As a function template it has an address to register, which an operator
// expression lacks.
template <class A, class B> auto product(const A &a, const B &b) { return a * b; }
template <class T> bool same(const T &a, const T &b) { return a == b; }
// Uses the type's own != and does not negate same(), so the two answers agree only as far as the
// type's operators do.
template <class T> bool differ(const T &a, const T &b) { return a != b; }
Vector sum(const Vector &a, const Vector &b) { return a + b; }
Vector difference(const Vector &a, const Vector &b) { return a - b; }
Vector componentProduct(const Vector &a, const Vector &b) { return LUtils::mul(a, b); }
// Python passes the scalar first, but the operator is applied with the matrix on the left; scaling
// gives the same elements either way.
Matrix scalarTimesMatrix(float s, const Matrix &m) { return m * s; }
Transform scalarTimesTransform(float s, const Transform &t) { return t * s; }
// A free function around the member, so that its address fits the signature of the table it is
// listed in.
float vectorLength(const Vector &v) { return v.length(); }
float vectorLengthSqr(const Vector &v) { return v.lengthSqr(); }

} // namespace

void bindFunctions(py::module_ &, LUtilsClass &lutils) {
  // Each table holds functions of one signature, written out as the template argument; an entry of
  // another shape does not convert to it and fails to compile. A new function belongs in the table
  // of its own signature.
  defineStatic<Vector (*)(const Vector &, const Vector &)>(
      lutils, {{"addVectors", &sum, "The sum a + b of two vectors."},
               {"subtractVectors", &difference, "The difference a - b of two vectors."},
               {"mul", &componentProduct, "The component-wise product of two vectors."},
               {"rotate", &ops::rotated,
                "The vector v turned about axis by the axis's length in radians (a zero axis leaves it)."}});
  // Both normalizing names lead to the same function, so they behave alike, the zero vector
  // included.
  defineStatic<Vector (*)(const Vector &)>(
      lutils, {{"normalize", &ops::unit, "The vector scaled to length 1 (the zero vector stays zero)."},
               {"normalize0", &ops::unit, "The vector scaled to length 1 (the zero vector stays zero)."},
               {"vabs", &ops::vabs, "The vector of the components' absolute values."}});
  defineStatic<float (*)(const Vector &)>(lutils,
                                          {{"length", &vectorLength, "The vector's length."},
                                           {"lengthSqr", &vectorLengthSqr, "The square of the vector's length."},
                                           {"maxValue", &ops::maxValue, "The largest component."},
                                           {"minValue", &ops::minValue, "The smallest component."}});
  // Magnitude and signed order differ for negative components: for (-5, 2, 3) maxComponent gives
  // 0, maxRealComponent 2 and minComponent 1.
  defineStatic<int (*)(const Vector &)>(
      lutils, {{"maxComponent", &ops::maxComponent, "The index (0, 1, 2) of the component largest in magnitude."},
               {"maxRealComponent", &ops::maxRealComponent, "The index (0, 1, 2) of the largest component."},
               {"minComponent", &ops::minComponent, "The index (0, 1, 2) of the component smallest in magnitude."}});
  // Normals need the inverse transposed to stay perpendicular under uneven scaling: a matrix that
  // doubles x gives one that halves x. The name normalize is also in the vector table above; the
  // argument's type tells the two apart.
  defineStatic<Matrix (*)(const Matrix &)>(
      lutils, {{"negateMatrix", &ops::negatedM, "The matrix with every element negated."},
               {"normalTransformMatrix", &ops::normalTransform,
                "The matrix that transforms normals as the given one transforms points (its inverse transposed)."},
               {"normalize", &ops::normalizedColumns, "The matrix with each column scaled to length 1."},
               {"transpose", &ops::transpose, "The transposed matrix."}});
  defineStatic<Matrix (*)(float)>(
      lutils, {{"makeRotMatrixX", &ops::rotationX, "The rotation by the angle (radians) about the x axis."},
               {"makeRotMatrixY", &ops::rotationY, "The rotation by the angle (radians) about the y axis."},
               {"makeRotMatrixZ", &ops::rotationZ, "The rotation by the angle (radians) about the z axis."}});
  // A singular matrix is answered with a zero transform, not an exception, so a caller who needs a
  // true inverse has to test the result.
  defineStatic<Transform (*)(const Transform &)>(
      lutils, {{"inverse", &ops::inverseT, "The inverse transform (zero for a singular matrix)."},
               {"negateTransform", &ops::negatedT, "The transform with its matrix and offset negated."}});
  defineStatic<bool (*)(const Vector &, const Vector &)>(
      lutils, {{"vectorIsEqual", &same<Vector>, "Whether two vectors are equal in every component."},
               {"vectorNotEqual", &differ<Vector>, "Whether two vectors differ in a component."}});
  defineStatic<bool (*)(const Matrix &, const Matrix &)>(
      lutils, {{"matrixIsEqual", &same<Matrix>, "Whether two matrices are equal in every element."},
               {"matrixNotEqual", &differ<Matrix>, "Whether two matrices differ in an element."}});
  defineStatic<bool (*)(const Transform &, const Transform &)>(
      lutils, {{"transformIsEqual", &same<Transform>, "Whether two transforms are equal in matrix and offset."},
               {"transformNotEqual", &differ<Transform>, "Whether two transforms differ in matrix or offset."}});
  // The point is a column vector to the right of the matrix; multiplyVectorByTransform below puts
  // it on the left, which amounts to using the transposed matrix with the same offset.
  defineStatic<Vector (*)(const Transform &, const Vector &)>(
      lutils, {{"multiplyTransformByVector", &ops::transformPoint, "The point p transformed: m p + offset."}});
  // Despite its name, dotMatrix gives a matrix, not a scalar: for a = (1, 2, 3) and b = (4, 5, 6)
  // the element in the second row and first column is 2 * 4 = 8. The closing rotate takes a matrix
  // and joins the vector rotate above under one name, as pybind11 overloads chosen by argument
  // type.
  lutils.def_static("dotMatrix", &ops::outer, "The outer product a b^T of two vectors, a matrix.")
      .def_static("mixed", &ops::mixed, "The mixed product a . (b x c) of three vectors.")
      .def_static("multiplyMatrixByMatrix", &product<Matrix, Matrix>, "The matrix product a b.")
      .def_static("multiplyMatrixByScalar", &product<Matrix, float>, "The matrix with every element times s.")
      .def_static("multiplyMatrixByVector", &product<Matrix, Vector>, "The vector m v.")
      .def_static("multiplyScalarByMatrix", &scalarTimesMatrix, "The matrix with every element times s.")
      .def_static("multiplyScalarByTransform", &scalarTimesTransform, "The transform with matrix and offset times s.")
      .def_static("multiplyTransformByScalar", &product<Transform, float>,
                  "The transform with matrix and offset times s.")
      .def_static("multiplyTransformByTransform", &product<Transform, Transform>,
                  "The transform a after b: a (b p) for every point p.")
      .def_static("multiplyVectorByMatrix", &product<Vector, Matrix>, "The vector v m: the dot of v with each column.")
      .def_static("multiplyVectorByScalar", &product<Vector, float>, "The vector times s.")
      .def_static("multiplyVectorByTransform", &ops::vectorTimesTransform,
                  "The vector v m + offset of t: the dot of v with each column of its matrix, plus its offset.")
      .def_static("pow_color", &ops::powColor, "The colour with each component raised to the power p.")
      .def_static("rotate", &ops::rotatedM,
                  "The matrix with each column turned about axis by the axis's length in radians.");
}

} // namespace pylumo
