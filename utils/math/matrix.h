// Matrix: a 3x3 matrix stored as three column vectors, column 0 first.
// M * v is v.x * f[0] + v.y * f[1] + v.z * f[2]. The default constructor
// leaves it unset.
#pragma once

#include "utils/math/vector.h"

namespace LUtils {

struct Matrix {
  Vector f[3];

  Matrix() = default;
  constexpr Matrix(const Vector &c0, const Vector &c1, const Vector &c2) : f{c0, c1, c2} {}
  // 1: the unit matrix; 0: all zeros; anything else leaves it unset.
  explicit Matrix(int i) {
    if (i == 1) makeIdentity();
    else if (i == 0) makeZero();
  }

  Vector &operator[](int i) { return f[i]; }
  const Vector &operator[](int i) const { return f[i]; }

  void makeZero() {
    f[0].makeZero();
    f[1].makeZero();
    f[2].makeZero();
  }
  void makeIdentity() {
    f[0] = Vector(1.0f, 0.0f, 0.0f);
    f[1] = Vector(0.0f, 1.0f, 0.0f);
    f[2] = Vector(0.0f, 0.0f, 1.0f);
  }

  float determinant() const { return dotf(f[0], crossf(f[1], f[2])); }
  Matrix transposed() const {
    return Matrix(Vector(f[0].x, f[1].x, f[2].x), Vector(f[0].y, f[1].y, f[2].y), Vector(f[0].z, f[1].z, f[2].z));
  }
  // The inverse, the one every part of the system uses: the cofactors and
  // the determinant in double, each rounded to single before the
  // single-precision division. A singular matrix (a determinant of 0, or not
  // finite) gives the zero matrix and false, so that whatever the inverse
  // maps lands on the origin instead of at infinity.
  bool invert(Matrix &out) const {
    // a[r][c] is row r, column c.
    double a[3][3];
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) a[r][c] = f[c][r];
    auto cofactor = [&a](int r, int c) {
      const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
      return a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0];
    };
    const float det = float(a[0][0] * cofactor(0, 0) + a[0][1] * cofactor(0, 1) + a[0][2] * cofactor(0, 2));
    if (!(det != 0.0f) || !std::isfinite(det)) {
      out.makeZero();
      return false;
    }
    // Row r, column c of the inverse is cofactor (c, r) over the determinant.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out.f[c][r] = float(cofactor(c, r)) / det;
    return true;
  }
  Matrix inverse() const {
    Matrix m;
    invert(m);
    return m;
  }
};

inline Vector operator*(const Matrix &m, const Vector &v) { return m.f[0] * v.x + m.f[1] * v.y + m.f[2] * v.z; }
// v * M is the transpose product: the dot of v with each column.
inline Vector operator*(const Vector &v, const Matrix &m) {
  return Vector(dotf(v, m.f[0]), dotf(v, m.f[1]), dotf(v, m.f[2]));
}
inline Matrix operator*(const Matrix &a, const Matrix &b) { return Matrix(a * b.f[0], a * b.f[1], a * b.f[2]); }
inline Matrix operator*(const Matrix &m, float s) { return Matrix(m.f[0] * s, m.f[1] * s, m.f[2] * s); }
inline Matrix operator+(const Matrix &a, const Matrix &b) {
  return Matrix(a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2]);
}
inline Matrix operator-(const Matrix &a, const Matrix &b) {
  return Matrix(a.f[0] - b.f[0], a.f[1] - b.f[1], a.f[2] - b.f[2]);
}

inline bool operator==(const Matrix &a, const Matrix &b) {
  return a.f[0] == b.f[0] && a.f[1] == b.f[1] && a.f[2] == b.f[2];
}
inline bool operator!=(const Matrix &a, const Matrix &b) { return !(a == b); }

} // namespace LUtils
