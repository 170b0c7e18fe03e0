// The vector operators: single precision in the order of their formulas, the
// dot and cross products in double.
#include "plugins/textures/TexSampler/tex_vector_op.h"

#include <algorithm>
#include <initializer_list>

namespace LumoTextures {

namespace {

// Pointers to members let one set of helpers serve either side. Each vector must stay paired with
// its own multiplier, as in the header's resultA and resultB.
constexpr ScaledVector sideA{&VectorOpInputs::vectorA, &VectorOpInputs::multA};
constexpr ScaledVector sideB{&VectorOpInputs::vectorB, &VectorOpInputs::multB};

Vector scaled(const VectorOpInputs *in, ScaledVector s, const LumoContext &rc) {
  // The fallback of 1 has to match the one in multBounds, or an unset multiplier would give values
  // outside the reported bounds.
  return valueOf(in->*s.vector, rc) * valueOf(in->*s.mult, rc, 1.0f);
}
void multBounds(TextureFloatInterface *m, float &lo, float &hi) { boundsOf(m, 1.0f, lo, hi); }
// Per component: the hull of v * m.
void scaledBounds(const VectorOpInputs *in, ScaledVector s, Vector &min, Vector &max) {
  Vector vlo, vhi;
  boundsOf(in->*s.vector, vlo, vhi);
  float mlo, mhi;
  multBounds(in->*s.mult, mlo, mhi);
  // A negative multiplier swaps the ends, so scaling min and max directly would not do. With v in
  // [-1, 2] and m in [-3, 1] the four products are 3, -1, -6 and 2, and the hull is [-6, 3].
  for (int i = 0; i < 3; i++) productInterval(vlo[i], vhi[i], mlo, mhi, min[i], max[i]);
}
// m * grad(v) + |v| * grad(m).
Vector scaledGradient(const VectorOpInputs *in, ScaledVector s, const LumoContext &rc) {
  // The product rule, with the vector's length standing in for its value, because the gradient of
  // a vector texture is a single Vector and not one per component.
  const float m = valueOf(in->*s.mult, rc, 1.0f);
  const float length = valueOf(in->*s.vector, rc).length();
  return m * gradientOf(in->*s.vector, rc) + length * gradientOf(in->*s.mult, rc);
}
// The hull of ma * mb.
void multiplierBounds(const VectorOpInputs *in, float &lo, float &hi) {
  // The two multipliers are treated as independent. If one texture with range [-1, 1] feeds both,
  // the result is still [-1, 1] although its square is never negative: wider than needed, but not
  // too narrow.
  float alo, ahi, blo, bhi;
  multBounds(in->multA, alo, ahi);
  multBounds(in->multB, blo, bhi);
  productInterval(alo, ahi, blo, bhi, lo, hi);
}
float multipliers(const VectorOpInputs *in, const LumoContext &rc) {
  // Dot and cross products are linear in each vector, so both factors can be taken out: (ma a) .
  // (mb b) = ma mb (a . b). The vectors are therefore read unscaled there.
  return valueOf(in->multA, rc, 1.0f) * valueOf(in->multB, rc, 1.0f);
}

// Intervals of doubles, for the products of components.
struct Range {
  // lo must not exceed hi; plus and minus pick their ends by that order.
  double lo, hi;
};
Range times(Range a, Range b) {
  // A product over two intervals has its extremes at the corners, so four products are enough:
  // [-1, 2] times [-3, 4] gives 3, -4, -6 and 8, hence [-6, 8].
  const double p = a.lo * b.lo, q = a.lo * b.hi, r = a.hi * b.lo, s = a.hi * b.hi;
  return {std::min(std::min(p, q), std::min(r, s)), std::max(std::max(p, q), std::max(r, s))};
}
Range plus(Range a, Range b) { return {a.lo + b.lo, a.hi + b.hi}; }
// The smallest difference takes the largest b, so the ends cross: [0, 1] minus [2, 5] is [-5, -1].
Range minus(Range a, Range b) { return {a.lo - b.hi, a.hi - b.lo}; }

struct VectorRanges {
  Range c[3];
};
VectorRanges rangesOf(TextureVectorInterface *t) {
  Vector lo, hi;
  boundsOf(t, lo, hi);
  return {{{lo.x, hi.x}, {lo.y, hi.y}, {lo.z, hi.z}}};
}
// The float hull of a double range times the multipliers' hull.
void scaleRange(Range r, const VectorOpInputs *in, float &min, float &max) {
  float mlo, mhi;
  multiplierBounds(in, mlo, mhi);
  // The ends are rounded to float before the multipliers apply, just as the values are. Rounding
  // keeps order, so a rounded product stays between the rounded ends.
  productInterval(float(r.lo), float(r.hi), mlo, mhi, min, max);
}

} // namespace

Vector MulTex::getTexVector(const LumoContext &rc) { return scaled(in, side, rc); }
void MulTex::getTexVectorBounds(Vector &min, Vector &max) { scaledBounds(in, side, min, max); }
Vector MulTex::getTexVectorBumpGradient(const LumoContext &rc) { return scaledGradient(in, side, rc); }

Vector AddTex::getTexVector(const LumoContext &rc) { return scaled(in, sideA, rc) + scaled(in, sideB, rc); }
void AddTex::getTexVectorBounds(Vector &min, Vector &max) {
  Vector alo, ahi, blo, bhi;
  scaledBounds(in, sideA, alo, ahi);
  scaledBounds(in, sideB, blo, bhi);
  min = alo + blo;
  max = ahi + bhi;
}
Vector AddTex::getTexVectorBumpGradient(const LumoContext &rc) {
  return scaledGradient(in, sideA, rc) + scaledGradient(in, sideB, rc);
}

Vector SubTex::getTexVector(const LumoContext &rc) { return scaled(in, sideA, rc) - scaled(in, sideB, rc); }
void SubTex::getTexVectorBounds(Vector &min, Vector &max) {
  Vector alo, ahi, blo, bhi;
  scaledBounds(in, sideA, alo, ahi);
  scaledBounds(in, sideB, blo, bhi);
  // The ends cross as in minus: A in [0, 1] and B in [0, 3] give [-3, 1].
  min = alo - bhi;
  max = ahi - blo;
}
Vector SubTex::getTexVectorBumpGradient(const LumoContext &rc) {
  return scaledGradient(in, sideA, rc) - scaledGradient(in, sideB, rc);
}

float DotProdTex::getTexFloat(const LumoContext &rc) {
  const Vector a = valueOf(in->vectorA, rc), b = valueOf(in->vectorB, rc);
  // Widening one factor makes each product of two floats exact in double, so only the additions
  // and the final conversion to float round.
  const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
  return multipliers(in, rc) * float(dot);
}
void DotProdTex::getTexFloatBounds(float &min, float &max) {
  const VectorRanges a = rangesOf(in->vectorA), b = rangesOf(in->vectorB);
  // The additions run in the same order as in getTexFloat, so both round alike.
  const Range dot = plus(plus(times(a.c[0], b.c[0]), times(a.c[1], b.c[1])), times(a.c[2], b.c[2]));
  scaleRange(dot, in, min, max);
}

Vector CrossProdTex::getTexVector(const LumoContext &rc) {
  const Vector a = valueOf(in->vectorA, rc), b = valueOf(in->vectorB, rc);
  // For nearly parallel vectors each component is a small difference of two large products; in
  // float most of its digits would cancel.
  const Vector cross(float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
                     float(double(a.x) * b.y - double(a.y) * b.x));
  return cross * multipliers(in, rc);
}
void CrossProdTex::getTexVectorBounds(Vector &min, Vector &max) {
  const VectorRanges a = rangesOf(in->vectorA), b = rangesOf(in->vectorB);
  for (int i = 0; i < 3; i++) {
    // The next two axes in cyclic order give the terms of the cross product: i = 0 takes y and z,
    // i = 1 takes z and x, i = 2 takes x and y.
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    scaleRange(minus(times(a.c[j], b.c[k]), times(a.c[k], b.c[j])), in, min[i], max[i]);
  }
}

float ComponentTex::getTexFloat(const LumoContext &rc) {
  return valueOf(in->vectorA, rc)[axis] * valueOf(in->multA, rc, 1.0f);
}
void ComponentTex::getTexFloatBounds(float &min, float &max) {
  Vector lo, hi;
  boundsOf(in->vectorA, lo, hi);
  float mlo, mhi;
  multBounds(in->multA, mlo, mhi);
  productInterval(lo[axis], hi[axis], mlo, mhi, min, max);
}
Vector ComponentTex::getTexFloatBumpGradient(const LumoContext &rc) {
  const float m = valueOf(in->multA, rc, 1.0f);
  // The multiplier's gradient is weighted by the signed component here, not by the length as in
  // scaledGradient. The vector's own gradient is taken whole and is the same for x, y and z.
  return m * gradientOf(in->vectorA, rc) + valueOf(in->vectorA, rc)[axis] * gradientOf(in->multA, rc);
}

TexVectorOp::TexVectorOp(LUtils::LumoPluginDesc *desc) : LumoPlugin(desc) {
  // Every output reads the inputs through a pointer into this object, so a new output has to join
  // one of these lists. There are two because the float and the vector outputs have different base
  // types.
  for (VectorOpFloat *o : std::initializer_list<VectorOpFloat *>{&dotProduct, &x, &y, &z}) o->in = &inputs;
  for (VectorOpVector *o : std::initializer_list<VectorOpVector *>{&crossProduct, &sum, &difference, &resultA, &resultB})
    o->in = &inputs;
}

void TexVectorOp::params(LumoSDK::Params<TexVectorOp> p) {
  using T = TexVectorOp;
  using I = VectorOpInputs;
  // A nested builder, so that the input rows are bound to members of VectorOpInputs and not of the
  // plug-in itself.
  LumoSDK::Params<I> in = p.in(&T::inputs);
  in.add("vector_a", &I::vectorA, "The first vector");
  in.add("vector_b", &I::vectorB, "The first vector");
  in.add("mult_a", &I::multA, "Multiplier for the first vector");
  in.add("mult_b", &I::multB, "Multiplier for the second vector");
  p.output("dot_product", &T::dotProduct, "The dot product");
  p.output("cross_product", &T::crossProduct, "The cross product");
  p.output("sum", &T::sum, "The sum");
  p.output("difference", &T::difference, "The difference");
  p.output("result_a", &T::resultA, "The first vector times the first multiplier");
  p.output("result_b", &T::resultB, "The second vector times the second multiplier");
  p.output("x", &T::x, "The x-component of the first vector");
  p.output("y", &T::y, "The y-component of the first vector");
  p.output("z", &T::z, "The z-component of the first vector");
}

} // namespace LumoTextures
