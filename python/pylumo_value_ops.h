// The operations on colours, vectors, matrices and transforms that Python
// offers beyond the utility library's own, written as free functions of a
// few shapes so that the bindings of one shape share their code. Matrices
// are three columns: M * v = v.x f[0] + v.y f[1] + v.z f[2]; angles are in
// radians.
#pragma once

#include <algorithm>
#include <cmath>

#include "utils/math/math.h"

namespace pylumo::ops {

using LUtils::AColor;
using LUtils::Color;
using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

// Colours.
inline void clampMinTo(Color &c, float lo) {
  for (int i = 0; i < 3; ++i) c[i] = std::max(c[i], lo);
}
inline void clampMaxTo(Color &c, float hi) {
  for (int i = 0; i < 3; ++i) c[i] = std::min(c[i], hi);
}
inline void clampMin(Color &c) { clampMinTo(c, 0.0f); }
inline void clampMax(Color &c) { clampMaxTo(c, 1.0f); }
inline void clampMinMaxTo(Color &c, float lo, float hi) {
  clampMinTo(c, lo);
  clampMaxTo(c, hi);
}
inline void clampMinMaxFrom(Color &c, float lo) { clampMinMaxTo(c, lo, 1.0f); }
inline void clampMinMax(Color &c) { clampMinMaxTo(c, 0.0f, 1.0f); }
// Away from (k > 1) or towards (k < 1) the middle grey.
inline void contrastAbout(Color &c, float k, float middle) {
  for (int i = 0; i < 3; ++i) c[i] = (c[i] - middle) * k + middle;
}
inline void contrast(Color &c, float k) { contrastAbout(c, k, 0.5f); }
// Away from (k > 1) or towards (k < 1) the colour's own grey.
inline void saturate(Color &c, float k) {
  const float grey = c.intensity();
  for (int i = 0; i < 3; ++i) c[i] = grey + (c[i] - grey) * k;
}
// From a 0x00RRGGBB integer, each byte over 255.
inline void makeIntColor(Color &c, int rgb) {
  const unsigned u = unsigned(rgb);
  c = Color(float((u >> 16) & 0xFFu) / 255.0f, float((u >> 8) & 0xFFu) / 255.0f, float(u & 0xFFu) / 255.0f);
}
// A component that is not a finite number becomes 0.
inline void makeValid(Color &c) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(c[i])) c[i] = 0.0f;
}
inline void makeWhite(Color &c) { c = Color(1.0f); }
inline void makeZeroColor(Color &c) { c = Color(0.0f); }
inline Color whiteComplement(const Color &c) { return Color(1.0f - c.r, 1.0f - c.g, 1.0f - c.b); }
inline void makeWhiteComplement(Color &c) { c = whiteComplement(c); }
inline Color negated(const Color &c) { return Color(-c.r, -c.g, -c.b); }
inline float intensity(const Color &c) { return c.intensity(); }
inline float lengthSqr(const Color &c) { return c.r * c.r + c.g * c.g + c.b * c.b; }
inline float length(const Color &c) { return std::sqrt(lengthSqr(c)); }
inline float maxComponentValue(const Color &c) { return std::max(c.r, std::max(c.g, c.b)); }
inline float minComponentValue(const Color &c) { return std::min(c.r, std::min(c.g, c.b)); }
// The sum of the components.
inline float power(const Color &c) { return c.r + c.g + c.b; }
// No component above 0.
inline int isBlack(const Color &c) { return c.r <= 0.0f && c.g <= 0.0f && c.b <= 0.0f ? 1 : 0; }
inline int isValid(const Color &c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) ? 1 : 0; }
inline void setColor(Color &c, float r, float g, float b) { c = Color(r, g, b); }
inline Color powColor(const Color &c, float e) { return Color(std::pow(c.r, e), std::pow(c.g, e), std::pow(c.b, e)); }

// Colours with alpha: the white complement and the length take all four.
inline float lengthSqrA(const AColor &c) { return lengthSqr(c.color) + c.alpha * c.alpha; }
inline AColor whiteComplementA(const AColor &c) { return AColor(whiteComplement(c.color), 1.0f - c.alpha); }
inline void makeWhiteComplementA(AColor &c) { c = whiteComplementA(c); }
inline void makeZeroA(AColor &c) { c = AColor(0.0f, 0.0f, 0.0f, 0.0f); }
inline AColor negatedA(const AColor &c) { return AColor(negated(c.color), -c.alpha); }
inline void setA(AColor &c, const Color &colour, float alpha) { c = AColor(colour, alpha); }
inline void setA4(AColor &c, float r, float g, float b, float a) { c = AColor(r, g, b, a); }

// Vectors. The unit vector of a zero vector is the zero vector.
inline Vector unit(const Vector &v) { return LUtils::normalize(v); }
inline Vector negatedV(const Vector &v) { return -v; }
inline Vector vabs(const Vector &v) { return Vector(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
inline float lengthV(const Vector &v) { return v.length(); }
inline float lengthSqrV(const Vector &v) { return v.lengthSqr(); }
inline void makeNormalized(Vector &v) { v = unit(v); }
inline void makeZeroV(Vector &v) { v.makeZero(); }
inline void setV(Vector &v, float x, float y, float z) { v = Vector(x, y, z); }
// Along the same direction with length s; a zero vector stays zero.
inline void setSize(Vector &v, float s) { v = unit(v) * s; }
// Rotated about the axis by the axis's length (Rodrigues' formula); a zero
// axis leaves the vector as it is.
inline Vector rotated(const Vector &v, const Vector &axis) {
  const float angle = axis.length();
  if (!(angle > 0.0f)) return v;
  const Vector k = axis / angle;
  const float c = std::cos(angle), s = std::sin(angle);
  return v * c + LUtils::crossf(k, v) * s + k * (LUtils::dotf(k, v) * (1.0f - c));
}
inline void rotateV(Vector &v, const Vector &axis) { v = rotated(v, axis); }
// The dot product of a with b x c.
inline float mixed(const Vector &a, const Vector &b, const Vector &c) { return LUtils::dotf(a, LUtils::crossf(b, c)); }
// Index of the component largest in magnitude, smallest in magnitude, and
// largest as signed number; the first of equals.
inline int maxComponent(const Vector &v) {
  const Vector a = vabs(v);
  return a.x >= a.y ? (a.x >= a.z ? 0 : 2) : (a.y >= a.z ? 1 : 2);
}
inline int minComponent(const Vector &v) {
  const Vector a = vabs(v);
  return a.x <= a.y ? (a.x <= a.z ? 0 : 2) : (a.y <= a.z ? 1 : 2);
}
inline int maxRealComponent(const Vector &v) { return v.x >= v.y ? (v.x >= v.z ? 0 : 2) : (v.y >= v.z ? 1 : 2); }
inline float maxValue(const Vector &v) { return std::max(v.x, std::max(v.y, v.z)); }
inline float minValue(const Vector &v) { return std::min(v.x, std::min(v.y, v.z)); }

// Matrices.
inline Matrix transpose(const Matrix &m) { return m.transposed(); }
// The inverse; a singular matrix gives the zero matrix.
inline Matrix inverse(const Matrix &m) { return m.inverse(); }
// How normals transform under m: the transpose of its inverse.
inline Matrix normalTransform(const Matrix &m) { return m.inverse().transposed(); }
inline Matrix negatedM(const Matrix &m) { return Matrix(-m.f[0], -m.f[1], -m.f[2]); }
// Every column a unit vector.
inline Matrix normalizedColumns(const Matrix &m) { return Matrix(unit(m.f[0]), unit(m.f[1]), unit(m.f[2])); }
// Every column rotated about the axis.
inline Matrix rotatedM(const Matrix &m, const Vector &axis) {
  return Matrix(rotated(m.f[0], axis), rotated(m.f[1], axis), rotated(m.f[2], axis));
}
// The outer product a b^T: row r, column c is a[r] b[c].
inline Matrix outer(const Vector &a, const Vector &b) { return Matrix(a * b.x, a * b.y, a * b.z); }
inline Matrix rotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Matrix(Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, c, s), Vector(0.0f, -s, c));
}
inline Matrix rotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Matrix(Vector(c, 0.0f, -s), Vector(0.0f, 1.0f, 0.0f), Vector(s, 0.0f, c));
}
inline Matrix rotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Matrix(Vector(c, s, 0.0f), Vector(-s, c, 0.0f), Vector(0.0f, 0.0f, 1.0f));
}
inline Matrix diagonal(const Vector &d) {
  return Matrix(Vector(d.x, 0.0f, 0.0f), Vector(0.0f, d.y, 0.0f), Vector(0.0f, 0.0f, d.z));
}
// Gram-Schmidt over the columns in order; orthogonal keeps each column's
// length, orthonormal makes it 1.
inline Matrix orthogonalized(const Matrix &m, bool unitLength) {
  Vector c[3] = {m.f[0], m.f[1], m.f[2]};
  for (int i = 1; i < 3; ++i) {
    const float len = c[i].length();
    for (int j = 0; j < i; ++j) {
      const float d = c[j].lengthSqr();
      if (d > 0.0f) c[i] -= c[j] * (LUtils::dotf(c[i], c[j]) / d);
    }
    c[i] = unit(c[i]) * len;
  }
  if (unitLength)
    for (Vector &v : c) v = unit(v);
  return Matrix(c[0], c[1], c[2]);
}

inline void addDiagonal(Matrix &m, const Vector &d) { m = m + diagonal(d); }
inline void makeDiagonal(Matrix &m, const Vector &d) { m = diagonal(d); }
inline void rotateM(Matrix &m, const Vector &axis) { m = rotatedM(m, axis); }
inline void addTranspose(Matrix &m, const Matrix &t) { m = m + t.transposed(); }
inline void makeDotProd(Matrix &m, const Vector &a, const Vector &b) { m = outer(a, b); }
inline void makeIdentity(Matrix &m) { m.makeIdentity(); }
inline void makeInverse(Matrix &m) { m = m.inverse(); }
inline void makeOrthogonal(Matrix &m) { m = orthogonalized(m, false); }
inline void makeOrthonormal(Matrix &m) { m = orthogonalized(m, true); }
inline void makeTranspose(Matrix &m) { m = m.transposed(); }
inline void makeZeroM(Matrix &m) { m.makeZero(); }
inline void setM(Matrix &m, const Vector &a, const Vector &b, const Vector &c) { m = Matrix(a, b, c); }

// Transforms: T * p = T.m * p + T.offs; v * T = v * T.m + T.offs (the row
// vector form).
inline Transform inverseT(const Transform &t) { return t.inverse(); }
inline Transform negatedT(const Transform &t) { return Transform(negatedM(t.m), -t.offs); }
inline Vector transformPoint(const Transform &t, const Vector &p) { return t * p; }
inline Vector vectorTimesTransform(const Vector &v, const Transform &t) { return v * t.m + t.offs; }
inline void makeIdentityT(Transform &t) { t.makeIdentity(); }
inline void makeInverseT(Transform &t) { t = t.inverse(); }
inline void makeZeroT(Transform &t) { t.makeZero(); }

} // namespace pylumo::ops
