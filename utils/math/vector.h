// Vector: a point, direction or UVW coordinate in single precision.
// Plain value type: no virtuals, no hidden fields; the default constructor
// leaves the components unset.
#pragma once

#include <cmath>

namespace LUtils {

// Does single-precision arithmetic on three floats. The compound operators change their left
// operand and return it, so they chain, while the free operators build a new value and leave both
// operands alone. Lengths come from lengthSqr, which callers can use by itself to compare
// distances without the square root.
struct Vector {
  float x, y, z;

  Vector() = default;
  constexpr Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  // i must be 0, 1 or 2: it counts floats from x, so 2 reaches z, and nothing checks the range.
  float &operator[](int i) { return (&x)[i]; }
  const float &operator[](int i) const { return (&x)[i]; }

  void makeZero() { x = y = z = 0.0f; }
  void set(float x_, float y_, float z_) {
    x = x_;
    y = y_;
    z = z_;
  }

  Vector &operator+=(const Vector &b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  Vector &operator-=(const Vector &b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  // f is a copy, so v *= v.x scales all three components by the old x.
  Vector &operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
  Vector &operator/=(float f) {
    x /= f;
    y /= f;
    z /= f;
    return *this;
  }

  float lengthSqr() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(lengthSqr()); }
};

inline Vector operator+(const Vector &a, const Vector &b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector operator-(const Vector &a, const Vector &b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector operator-(const Vector &a) { return Vector(-a.x, -a.y, -a.z); }
inline Vector operator*(const Vector &a, float f) { return Vector(a.x * f, a.y * f, a.z * f); }
inline Vector operator*(float f, const Vector &a) { return Vector(a.x * f, a.y * f, a.z * f); }
inline Vector operator/(const Vector &a, float f) { return Vector(a.x / f, a.y / f, a.z / f); }

// Exact comparison without a tolerance; a NaN component makes a vector unequal even to itself.
inline bool operator==(const Vector &a, const Vector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Vector &a, const Vector &b) { return !(a == b); }

// Component-wise product.
inline Vector mul(const Vector &a, const Vector &b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float dotf(const Vector &a, const Vector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Perpendicular to both inputs, and swapping them flips the sign: (1,0,0) with (0,1,0) gives
// (0,0,1).
inline Vector crossf(const Vector &a, const Vector &b) {
  return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float length(const Vector &a) { return a.length(); }
// Unit vector along a; a zero vector stays zero.
inline Vector normalize(const Vector &a) {
  // (3,0,4) has length 5 and becomes (0.6,0,0.8). The test below is also false for a NaN length,
  // which returns a unchanged.
  float l = a.length();
  return l > 0.0f ? a / l : a;
}

} // namespace LUtils
