// The float operators, in single precision in the order of their formulas.
#include "plugins/textures/TexSampler/tex_float_op.h"

#include <cmath>
#include <initializer_list>

namespace LumoTextures {

namespace {

// float_b's substitutes: 0 where it is added or multiplied, 1 elsewhere.
constexpr float unsetAddend = 0.0f;
constexpr float unsetOperand = 1.0f;

struct FloatPair {
  float a, b;
};
FloatPair operands(const FloatOpInputs *in, const LumoContext &rc, float unsetB) {
  return {valueOf(in->a, rc, 0.0f), valueOf(in->b, rc, unsetB)};
}
void operandBounds(const FloatOpInputs *in, float unsetB, float &alo, float &ahi, float &blo, float &bhi) {
  boundsOf(in->a, 0.0f, alo, ahi);
  boundsOf(in->b, unsetB, blo, bhi);
}
// d(a*b) = b da + a db, the gradient of the product and of sin and cos.
Vector productGradient(const FloatOpInputs *in, const LumoContext &rc, float unsetB) {
  const FloatPair v = operands(in, rc, unsetB);
  return v.b * gradientOf(in->a, rc) + v.a * gradientOf(in->b, rc);
}
float singleProduct(const FloatOpInputs *in, const LumoContext &rc) {
  // An unset float_b is 1 here, unlike in ProdTex, so the sine and cosine outputs become plain
  // sin(a) and cos(a) instead of constants.
  const FloatPair v = operands(in, rc, unsetOperand);
  return v.a * v.b;
}

} // namespace

float ProdTex::getTexFloat(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetAddend);
  return v.a * v.b;
}
void ProdTex::getTexFloatBounds(float &min, float &max) {
  float alo, ahi, blo, bhi;
  operandBounds(in, unsetAddend, alo, ahi, blo, bhi);
  // Signs decide which ends meet, so the low ends alone don't give the minimum: a in [-2, 3] and b
  // in [-1, 4] span -8 (-2 * 4) to 12 (3 * 4).
  productInterval(alo, ahi, blo, bhi, min, max);
}
Vector ProdTex::getTexFloatBumpGradient(const LumoContext &rc) { return productGradient(in, rc, unsetAddend); }

float FloatAddTex::getTexFloat(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetAddend);
  return v.a + v.b;
}
void FloatAddTex::getTexFloatBounds(float &min, float &max) {
  float alo, ahi, blo, bhi;
  operandBounds(in, unsetAddend, alo, ahi, blo, bhi);
  min = alo + blo;
  max = ahi + bhi;
}
Vector FloatAddTex::getTexFloatBumpGradient(const LumoContext &rc) {
  return gradientOf(in->a, rc) + gradientOf(in->b, rc);
}

float FloatSubTex::getTexFloat(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetAddend);
  return v.a - v.b;
}
void FloatSubTex::getTexFloatBounds(float &min, float &max) {
  float alo, ahi, blo, bhi;
  operandBounds(in, unsetAddend, alo, ahi, blo, bhi);
  // The ends cross over: the smallest difference pairs the low end of a with the high end of b.
  // For a in [1, 3] and b in [0, 2] the result is [-1, 3].
  min = alo - bhi;
  max = ahi - blo;
}
Vector FloatSubTex::getTexFloatBumpGradient(const LumoContext &rc) {
  return gradientOf(in->a, rc) - gradientOf(in->b, rc);
}

float RatioTex::getTexFloat(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetOperand);
  return v.b == 0.0f ? 0.0f : v.a / v.b;
}
void RatioTex::getTexFloatBounds(float &min, float &max) {
  float alo, ahi, blo, bhi;
  operandBounds(in, unsetOperand, alo, ahi, blo, bhi);
  quotientInterval(alo, ahi, blo, bhi, min, max);
}
Vector RatioTex::getTexFloatBumpGradient(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetOperand);
  if (!in->b || v.b == 0.0f) return zeroVector();
  // The quotient rule, reached only with a nonzero divisor. For a = 6 and b = 2 it gives (2 da - 6
  // db) / 4, that is 0.5 da - 1.5 db.
  return (v.b * gradientOf(in->a, rc) - v.a * gradientOf(in->b, rc)) / (v.b * v.b);
}

float FloatPowTex::getTexFloat(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetOperand);
  // An unset float_b leaves a unchanged, as the exponent is then 1. A negative a with a fractional
  // exponent gives NaN, and a zero a with a negative exponent gives infinity; neither is filtered.
  return std::pow(v.a, v.b);
}
void FloatPowTex::getTexFloatBounds(float &min, float &max) {
  float alo, ahi, blo, bhi;
  operandBounds(in, unsetOperand, alo, ahi, blo, bhi);
  powerInterval(alo, ahi, blo, bhi, min, max);
}

float FloatSinTex::getTexFloat(const LumoContext &rc) { return float(std::sin(double(singleProduct(in, rc)))); }
void FloatSinTex::getTexFloatBounds(float &min, float &max) {
  // The full range of a sine holds for every finite product, so the inputs' bounds aren't
  // consulted. FloatCosTex inherits this.
  min = -1.0f;
  max = 1.0f;
}
Vector FloatSinTex::getTexFloatBumpGradient(const LumoContext &rc) {
  const float c = float(std::cos(double(singleProduct(in, rc))));
  // Chain rule: the cosine of the product times the product's own gradient. Both helpers have to
  // treat an unset float_b as 1. The inputs are evaluated once in each helper.
  return c * productGradient(in, rc, unsetOperand);
}

float FloatCosTex::getTexFloat(const LumoContext &rc) { return float(std::cos(double(singleProduct(in, rc)))); }
Vector FloatCosTex::getTexFloatBumpGradient(const LumoContext &rc) {
  const float s = float(std::sin(double(singleProduct(in, rc))));
  // The derivative of the cosine is the negative sine, hence the sign.
  return -s * productGradient(in, rc, unsetOperand);
}

float FloatMinTex::getTexFloat(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetOperand);
  // Equal operands return a; so does a comparison with NaN, which is false.
  return v.b < v.a ? v.b : v.a;
}
void FloatMinTex::getTexFloatBounds(float &min, float &max) {
  float alo, ahi, blo, bhi;
  operandBounds(in, unsetOperand, alo, ahi, blo, bhi);
  // The hull of both ranges, wider than either result needs. For a in [0, 5] and b in [2, 3] it is
  // [0, 5], while the minimum stays in [0, 3] and the maximum in [2, 5]. FloatMaxTex relies on it
  // covering both.
  min = std::min(alo, blo);
  max = std::max(ahi, bhi);
}
Vector FloatMinTex::getTexFloatBumpGradient(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetOperand);
  return v.b > v.a ? gradientOf(in->a, rc) : gradientOf(in->b, rc);
}

float FloatMaxTex::getTexFloat(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetOperand);
  return v.a < v.b ? v.b : v.a;
}
Vector FloatMaxTex::getTexFloatBumpGradient(const LumoContext &rc) {
  const FloatPair v = operands(in, rc, unsetOperand);
  // The comparison mirrors the one in FloatMinTex, so a supplies the slope only where it is
  // strictly greater.
  return v.a > v.b ? gradientOf(in->a, rc) : gradientOf(in->b, rc);
}

TexFloatOp::TexFloatOp(LUtils::LumoPluginDesc *desc) : LumoPlugin(desc) {
  // Each output reads the operands through this pointer into the plug-in itself, and the output
  // methods dereference it without a check. A new output therefore has to join this list as well
  // as params(), and a plug-in copied member by member would still point at the inputs of the
  // first.
  for (FloatOpOutput *o : std::initializer_list<FloatOpOutput *>{&product, &ratio, &sum, &difference, &power, &sine,
                                                                 &cosine, &minimum, &maximum})
    o->in = &inputs;
}

void TexFloatOp::params(LumoSDK::Params<TexFloatOp> p) {
  using T = TexFloatOp;
  // Binds the parameters to the shared inputs member, so both textures are stored once and serve
  // all nine outputs.
  LumoSDK::Params<FloatOpInputs> in = p.in(&T::inputs);
  in.add("float_a", &FloatOpInputs::a, "The first number");
  in.add("float_b", &FloatOpInputs::b, "The first number");
  // The string is the output's public name and need not match the member: sine is published as
  // "sin" and minimum as "min".
  p.output("product", &T::product, "float_a*float_b");
  p.output("ratio", &T::ratio, "float_a/float_b");
  p.output("sum", &T::sum, "float_a+float_b");
  p.output("difference", &T::difference, "float_a-float_b");
  p.output("power", &T::power, "The first number raised to the power of the second number");
  p.output("sin", &T::sine, "sin(float_a*float_b)");
  p.output("cos", &T::cosine, "cos(float_a*float_b)");
  p.output("min", &T::minimum, "min(float_a, float_b)");
  p.output("max", &T::maximum, "max(float_a, float_b)");
}

} // namespace LumoTextures
