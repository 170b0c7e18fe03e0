// Vector products, distances and their ranges, on the rgb of colour inputs.
#include "plugins/textures/TexMaya/maya_vector_textures.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

using LUtils::Transform;

namespace {

// Lengths at or below this are left alone by normalisation.
constexpr double minLength = 1e-12;

// Alpha is dropped; opaque puts a 1 back when the result becomes a colour again.
Vector rgbOf(const AColor &c) { return Vector(c.color.r, c.color.g, c.color.b); }

Vector colorVector(TextureInterface *t, const LumoContext &rc) {
  return t ? rgbOf(t->getTexColor(rc)) : Vector(0.0f, 0.0f, 0.0f);
}

Transform transformOf(TextureTransformInterface *t, const LumoContext &rc) {
  return t ? t->getTexTransform(rc) : Transform(1);
}

// The squares are summed in double because they can leave the float range: a component of 1e20
// squares to 1e40, above the largest float. The length test also prevents a division by zero, and
// a vector with a NaN component fails it and comes back unchanged.
Vector unitOrSame(const Vector &v) {
  const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  return len > minLength ? v / float(len) : v;
}

// The product of two floats fits a double exactly, so terms that nearly cancel lose little
// precision. vectorCross relies on the same, which makes a vector crossed with itself exactly
// zero.
double vectorDot(const Vector &a, const Vector &b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

Vector vectorCross(const Vector &a, const Vector &b) {
  return Vector(float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
                float(double(a.x) * b.y - double(a.y) * b.x));
}

AColor opaque(const Vector &v) { return AColor(v.x, v.y, v.z, 1.0f); }

} // namespace

void TexVectorToColor::params(LumoSDK::Params<TexVectorToColor> p) {
  p.add("input", &TexVectorToColor::input);
  p.output<TextureInterface>("color");
}

AColor TexVectorToColor::getTexColor(const LumoContext &rc) {
  return opaque(input ? input->getTexVector(rc) : Vector(0.0f, 0.0f, 0.0f));
}

void TexVectorToColor::getTexColorBounds(AColor &min, AColor &max) {
  Vector lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
  // An unset input leaves both ends at zero, the vector getTexColor uses in that case.
  if (input) input->getTexVectorBounds(lo, hi);
  min = opaque(lo);
  max = opaque(hi);
}

void TexVectorProduct::params(LumoSDK::Params<TexVectorProduct> p) {
  using T = TexVectorProduct;
  p.add("operation", &T::operation, 1,
        "Operation (0 - No operation, 1 - Dot Product, 2 - Cross Product, 3 - Vector Matrix Product, 4 - Point "
        "Matrix Product)");
  p.add("input1", &T::input1);
  p.add("input2", &T::input2);
  p.add("transform", &T::transform);
  p.add("normalize", &T::normalize, false,
        "When this is true the output vector will be normalized (in case of dot product, the input vectors are "
        "normalized before the operation)");
  p.output<TextureInterface>("color");
}

AColor TexVectorProduct::getTexColor(const LumoContext &rc) {
  Vector r(1.0f, 0.0f, 0.0f);
  switch (operation) {
  case vecNone: r = colorVector(input1, rc); break;
  case vecDot: {
    Vector a = colorVector(input1, rc), b = colorVector(input2, rc);
    // The dot product has to normalise its inputs, not its result: (2, 0, 0) and (3, 0, 0) give 6
    // as they are and 1 once normalised.
    if (normalize) {
      a = unitOrSame(a);
      b = unitOrSame(b);
    }
    const float d = float(vectorDot(a, b));
    r = Vector(d, d, d);
    break;
  }
  case vecCross: {
    const Vector a = colorVector(input1, rc);
    r = vectorCross(a, colorVector(input2, rc));
    break;
  }
  case vecMatrix: {
    const Vector a = colorVector(input1, rc);
    // Only the matrix is applied, so a direction ignores the transform's offset; the point product
    // below adds it.
    r = transformOf(transform, rc).m * a;
    break;
  }
  case vecPointMatrix: {
    const Vector a = colorVector(input1, rc);
    const Transform t = transformOf(transform, rc);
    r = t.m * a + t.offs;
    break;
  }
  default: break;
  }
  // Normalising (d, d, d) would lose the dot product's size, and a transformed point would lose
  // its position, so both are left out.
  if (normalize && operation != vecDot && operation != vecPointMatrix) r = unitOrSame(r);
  return opaque(r);
}

void TexVectorProduct::getTexColorBounds(AColor &min, AColor &max) {
  AColor alo(0.0f, 0.0f, 0.0f, 1.0f), ahi = alo, blo = alo, bhi = alo;
  if (input1) input1->getTexColorBounds(alo, ahi);
  if (input2) input2->getTexColorBounds(blo, bhi);
  const Vector a[2] = {rgbOf(alo), rgbOf(ahi)}, b[2] = {rgbOf(blo), rgbOf(bhi)};
  switch (operation) {
  case vecNone:
    min = opaque(a[0]);
    max = opaque(a[1]);
    break;
  case vecDot: {
    // The products of finite floats stay below about 1e78, so the first corner replaces both
    // starting values.
    double lo = 1e300, hi = -1e300;
    for (const Vector &x : a)
      for (const Vector &y : b) {
        lo = std::min(lo, vectorDot(x, y));
        hi = std::max(hi, vectorDot(x, y));
      }
    min = AColor(float(lo), float(lo), float(lo), 1.0f);
    max = AColor(float(hi), float(hi), float(hi), 1.0f);
    break;
  }
  case vecCross: {
    Vector lo(1e18f, 1e18f, 1e18f), hi(-1e18f, -1e18f, -1e18f);
    for (const Vector &x : a)
      for (const Vector &y : b) {
        const Vector c = vectorCross(x, y);
        for (int i = 0; i < 3; i++) {
          lo[i] = std::min(lo[i], c[i]);
          hi[i] = std::max(hi[i], c[i]);
        }
      }
    min = opaque(lo);
    max = opaque(hi);
    break;
  }
  case vecMatrix:
  case vecPointMatrix:
    // The transform is not asked for a range, so a very wide fixed one is given, whatever the
    // input bounds are.
    min = AColor(-1e18f, -1e18f, -1e18f, 1.0f);
    max = AColor(1e18f, 1e18f, 1e18f, 1.0f);
    break;
  default: min = max = AColor(1.0f, 0.0f, 0.0f, 1.0f); break;
  }
  // Components of a unit vector, and the dot product of two, lie in [-1, 1], so this replaces the
  // range found above. Vectors too short to normalise are within it as well. The point product is
  // left out because getTexColor never normalises it.
  if (normalize && operation != vecPointMatrix) {
    min = AColor(-1.0f, -1.0f, -1.0f, 1.0f);
    max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
}

void TexDistanceBetween::params(LumoSDK::Params<TexDistanceBetween> p) {
  using T = TexDistanceBetween;
  p.add("point1", &T::point1);
  p.add("point2", &T::point2);
  p.add("transform1", &T::transform1);
  p.add("transform2", &T::transform2);
  p.output<TextureFloatInterface>("distance");
}

float TexDistanceBetween::getTexFloat(const LumoContext &rc) {
  const Vector p1 = colorVector(point1, rc);
  const Vector p2 = colorVector(point2, rc);
  const Transform t1 = transformOf(transform1, rc);
  const Transform t2 = transformOf(transform2, rc);
  // Each point goes through its own transform before the subtraction: the origin moved by (3, 0,
  // 0) and an untransformed (0, 4, 0) differ by (3, -4, 0), a distance of 5.
  const Vector d = (t1.m * p1 + t1.offs) - (t2.m * p2 + t2.offs);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void TexDistanceBetween::getTexFloatBounds(float &min, float &max) {
  // Neither the points nor the transforms are asked, so the range is the same for every setup.
  min = -1e18f;
  max = 1e18f;
}

} // namespace LumoTextures
