// Transform: an affine transform, a Matrix followed by a translation `offs`.
// Applying it to a point p gives m * p + offs; directions use the matrix alone.
#pragma once

#include "utils/math/matrix.h"

namespace LUtils {

struct Transform {
  Matrix m;
  Vector offs;

  Transform() = default;
  constexpr Transform(const Matrix &m_, const Vector &offs_) : m(m_), offs(offs_) {}
  // 1: the identity; 0: all twelve components zero; anything else leaves it unset.
  explicit Transform(int i) {
    if (i == 1) makeIdentity();
    else if (i == 0) makeZero();
  }

  void makeZero() {
    m.makeZero();
    offs.makeZero();
  }
  void makeIdentity() {
    m.makeIdentity();
    offs.makeZero();
  }

  Vector transformPoint(const Vector &p) const { return m * p + offs; }
  Vector transformDir(const Vector &d) const { return m * d; }

  // The inverse (Matrix::invert), offset -(inverse * offs); a singular matrix
  // gives the zero transform and false.
  bool invert(Transform &out) const {
    Matrix mi;
    if (!m.invert(mi)) {
      out.makeZero();
      return false;
    }
    out = Transform(mi, -(mi * offs));
    return true;
  }
  Transform inverse() const {
    Transform t;
    invert(t);
    return t;
  }
};

// Points: T * p. Composition: (a * b) applies b first.
inline Vector operator*(const Transform &t, const Vector &p) { return t.m * p + t.offs; }
inline Transform operator*(const Transform &a, const Transform &b) {
  return Transform(a.m * b.m, a.m * b.offs + a.offs);
}
inline Transform operator*(const Transform &t, float s) { return Transform(t.m * s, t.offs * s); }
inline Transform operator+(const Transform &a, const Transform &b) { return Transform(a.m + b.m, a.offs + b.offs); }
inline Transform operator-(const Transform &a, const Transform &b) { return Transform(a.m - b.m, a.offs - b.offs); }

inline bool operator==(const Transform &a, const Transform &b) { return a.m == b.m && a.offs == b.offs; }
inline bool operator!=(const Transform &a, const Transform &b) { return !(a == b); }

} // namespace LUtils
