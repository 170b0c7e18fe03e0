// Color and AColor: linear, unclamped colour in single precision, and colour
// with alpha. Plain value types; the default constructor leaves them unset.
#pragma once

namespace LUtils {

// Does colour arithmetic one component at a time, so the product of two colours filters one by the
// other and is no dot product. AColor builds on Color and carries alpha through its sums and
// scalings as a fourth component. The compound operators change their left side and return it for
// chaining, while the free operators build a new value.
struct Color {
  float r, g, b;

  Color() = default;
  constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
  // A grey of the given intensity.
  explicit constexpr Color(float v) : r(v), g(v), b(v) {}

  // Index 0 is r, 1 is g and 2 is b, which rests on the order the fields are declared in; i is not
  // checked.
  float &operator[](int i) { return (&r)[i]; }
  const float &operator[](int i) const { return (&r)[i]; }

  Color &makeZero() {
    r = g = b = 0.0f;
    return *this;
  }
  void set(float r_, float g_, float b_) {
    r = r_;
    g = g_;
    b = b_;
  }

  Color &operator+=(const Color &c) {
    r += c.r;
    g += c.g;
    b += c.b;
    return *this;
  }
  Color &operator-=(const Color &c) {
    r -= c.r;
    g -= c.g;
    b -= c.b;
    return *this;
  }
  Color &operator*=(const Color &c) {
    r *= c.r;
    g *= c.g;
    b *= c.b;
    return *this;
  }
  Color &operator*=(float f) {
    r *= f;
    g *= f;
    b *= f;
    return *this;
  }
  Color &operator/=(float f) {
    r /= f;
    g /= f;
    b /= f;
    return *this;
  }

  // Weighs the channels equally, unlike luminance: pure green (0, 1, 0) gives about 0.333 here and
  // 0.7152 there.
  float intensity() const { return (r + g + b) * (1.0f / 3.0f); }
  // Compares signed values, so (-3, -1, -2) gives -1.
  float maxComponent() const { return r > g ? (r > b ? r : b) : (g > b ? g : b); }
  // Rec. 709 luminance of a linear colour.
  float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
  // An exact test: 1e-9 in one channel is enough to make it false, while -0.0 counts as zero.
  bool isBlack() const { return r == 0.0f && g == 0.0f && b == 0.0f; }
};

inline Color operator+(const Color &a, const Color &b) { return Color(a.r + b.r, a.g + b.g, a.b + b.b); }
inline Color operator-(const Color &a, const Color &b) { return Color(a.r - b.r, a.g - b.g, a.b - b.b); }
inline Color operator*(const Color &a, const Color &b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b); }
inline Color operator*(const Color &a, float f) { return Color(a.r * f, a.g * f, a.b * f); }
inline Color operator*(float f, const Color &a) { return Color(a.r * f, a.g * f, a.b * f); }
inline Color operator/(const Color &a, float f) { return Color(a.r / f, a.g / f, a.b / f); }

inline bool operator==(const Color &a, const Color &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(const Color &a, const Color &b) { return !(a == b); }

struct AColor {
  Color color;
  float alpha;

  AColor() = default;
  constexpr AColor(float r, float g, float b, float a) : color(r, g, b), alpha(a) {}
  constexpr AColor(const Color &c, float a) : color(c), alpha(a) {}
  // Widening a colour without an explicit alpha makes it opaque.
  constexpr AColor(const Color &c) : color(c), alpha(1.0f) {}

  // Clears alpha as well, whereas widening a black Color gives alpha 1.
  AColor &makeZero() {
    color.makeZero();
    alpha = 0.0f;
    return *this;
  }
  AColor &operator+=(const AColor &c) {
    color += c.color;
    alpha += c.alpha;
    return *this;
  }
  AColor &operator*=(float f) {
    color *= f;
    alpha *= f;
    return *this;
  }
};

inline AColor operator+(const AColor &a, const AColor &b) { return AColor(a.color + b.color, a.alpha + b.alpha); }
inline AColor operator-(const AColor &a, const AColor &b) { return AColor(a.color - b.color, a.alpha - b.alpha); }
// Alpha scales with the colour, so a * 0.25f + b * 0.75f blends alphas 1 and 0 to 0.25.
inline AColor operator*(const AColor &a, float f) { return AColor(a.color * f, a.alpha * f); }
inline AColor operator*(float f, const AColor &a) { return AColor(a.color * f, a.alpha * f); }

// Compares exactly, and a NaN in any component makes a value unequal even to itself.
inline bool operator==(const AColor &a, const AColor &b) { return a.color == b.color && a.alpha == b.alpha; }
inline bool operator!=(const AColor &a, const AColor &b) { return !(a == b); }

} // namespace LUtils
