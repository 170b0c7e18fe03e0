// The colour operators, in single precision in the order of their formulas.
// Multipliers scale r, g and b always, the alpha only where an output says.
#include "plugins/textures/TexSampler/tex_acolor_op.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace LumoTextures {

namespace {

// Index 3 is the alpha, which lets the bounds code loop over all four channels. This overload
// returns a reference so that results can be written through it.
float &channelOf(AColor &c, int i) { return i < 3 ? c.color[i] : c.alpha; }
float channelOf(const AColor &c, int i) { return i < 3 ? c.color[i] : c.alpha; }
// Plain mean of r, g and b without weights; the alpha does not count. (0.2, 0.4, 0.6) gives 0.4.
float intensityOf(const AColor &c) { return (c.color.r + c.color.g + c.color.b) / 3.0f; }

// One of the two scaled colours: its colour and multiplier, as read at a
// context, and their bounds.
struct Side {
  // Either pointer may be null: an unset colour reads as (0, 0, 0, 0) and an unset multiplier as
  // 1.
  TextureInterface *color;
  TextureFloatInterface *mult;
};
// Side 0 is color_a with mult_a; any other number means the b pair.
Side sideOf(const AColorOpInputs *in, int side) {
  return side == 0 ? Side{in->colorA, in->multA} : Side{in->colorB, in->multB};
}

// Holds one evaluation of a side, so that a method needing the colour, the scaled alpha and the
// intensity does not evaluate the textures again for each.
struct Operand {
  AColor c;
  float m;
  // r, g, b scaled; the alpha is the colour's own.
  AColor scaledRGB() const { return AColor(c.color.r * m, c.color.g * m, c.color.b * m, c.alpha); }
  // Kept apart from scaledRGB because only some outputs multiply the alpha: product, division,
  // minimum and maximum do, while sum, difference and power keep the first colour's.
  float scaledAlpha() const { return c.alpha * m; }
  float scaledIntensity() const { return m * intensityOf(c); }
};
Operand operandOf(Side s, const LumoContext &rc) { return {valueOf(s.color, rc), valueOf(s.mult, rc, 1.0f)}; }

// m * grad(c) + I(c) * grad(m), with I the unscaled intensity.
Vector sideGradient(Side s, const Operand &v, const LumoContext &rc) {
  // The product rule for m * I(c). v must be the operand of the same side at the same context,
  // which spares evaluating it a second time.
  return v.m * gradientOf(s.color, rc) + intensityOf(v.c) * gradientOf(s.mult, rc);
}
// For callers that have no operand at hand; it evaluates the side itself.
Vector sideGradient(Side s, const LumoContext &rc) { return sideGradient(s, operandOf(s, rc), rc); }

// Interval counterpart of Operand: the range of each channel and of the multiplier, kept separate
// until an output combines them.
struct OperandBounds {
  AColor lo, hi;
  float mlo, mhi;
  // The hull of channel i times the multiplier (the alpha too).
  void scaled(int i, float &min, float &max) const {
    // Goes through productInterval because a multiplier range may cross zero: a channel in [0.2,
    // 0.5] times a multiplier in [-1, 2] spans [-0.5, 1].
    productInterval(channelOf(lo, i), channelOf(hi, i), mlo, mhi, min, max);
  }
  // r, g, b scaled, the alpha the colour's own.
  void scaledRGB(AColor &min, AColor &max) const {
    for (int i = 0; i < 3; i++) scaled(i, min.color[i], max.color[i]);
    min.alpha = lo.alpha;
    max.alpha = hi.alpha;
  }
};
OperandBounds boundsOf(Side s) {
  OperandBounds b;
  // The qualifier is needed: inside this unnamed namespace the one-argument boundsOf hides the
  // overloads of operator_inputs.h.
  LumoTextures::boundsOf(s.color, b.lo, b.hi);
  LumoTextures::boundsOf(s.mult, 1.0f, b.mlo, b.mhi);
  return b;
}

// result_alpha, when set, replaces an output's own alpha.
float resultAlpha(const AColorOpInputs *in, const LumoContext &rc, float own) {
  // own is the fallback the caller has already computed; it is dropped when result_alpha is
  // linked.
  return in->resultAlpha ? in->resultAlpha->getTexFloat(rc) : own;
}
void resultAlphaBounds(const AColorOpInputs *in, AColor &min, AColor &max) {
  // Call this after the output has stored its own alpha bounds, because without a linked
  // result_alpha they are left as they are.
  if (in->resultAlpha) in->resultAlpha->getTexFloatBounds(min.alpha, max.alpha);
}

// The hull of (ca * cb) * (ma * mb) in every channel, the alpha included.
void productBounds(const OperandBounds &a, const OperandBounds &b, AColor &min, AColor &max) {
  // Multiplies the two multiplier ranges and the two colour ranges first, then both results. With
  // colours in [0, 1] and [0.5, 1] and multipliers in [1, 2] and [1, 1], that is [0, 1] times [1,
  // 2], so [0, 2].
  float mlo, mhi;
  productInterval(a.mlo, a.mhi, b.mlo, b.mhi, mlo, mhi);
  for (int i = 0; i < 4; i++) {
    float clo, chi;
    productInterval(channelOf(a.lo, i), channelOf(a.hi, i), channelOf(b.lo, i), channelOf(b.hi, i), clo, chi);
    productInterval(clo, chi, mlo, mhi, channelOf(min, i), channelOf(max, i));
  }
}

// Channel-wise: the hull of min(A, B) (pick = min) or max(A, B) in all four
// channels, the alphas scaled.
template <class Pick> void pickedBounds(const AColorOpInputs *in, Pick pick, AColor &min, AColor &max) {
  // Minimum and maximum never decrease when an argument grows, so picking between the lower ends
  // and between the upper ends bounds the result. For [0.2, 0.8] and [0.5, 0.6] the minimum lies
  // in [0.2, 0.6] and the maximum in [0.5, 0.8].
  const OperandBounds a = boundsOf(sideOf(in, 0)), b = boundsOf(sideOf(in, 1));
  for (int i = 0; i < 4; i++) {
    float alo, ahi, blo, bhi;
    a.scaled(i, alo, ahi);
    b.scaled(i, blo, bhi);
    channelOf(min, i) = pick(alo, blo);
    channelOf(max, i) = pick(ahi, bhi);
  }
  resultAlphaBounds(in, min, max);
}

} // namespace

// One class serves both result_a and result_b; its member side decides which pair is read. The
// multiplier does not touch the alpha.
AColor ColorMulTex::getTexColor(const LumoContext &rc) {
  AColor v = operandOf(sideOf(in, side), rc).scaledRGB();
  v.alpha = resultAlpha(in, rc, v.alpha);
  return v;
}
void ColorMulTex::getTexColorBounds(AColor &min, AColor &max) {
  boundsOf(sideOf(in, side)).scaledRGB(min, max);
  resultAlphaBounds(in, min, max);
}
Vector ColorMulTex::getTexColorBumpGradient(const LumoContext &rc) { return sideGradient(sideOf(in, side), rc); }

AColor ColorProdTex::getTexColor(const LumoContext &rc) {
  const Operand a = operandOf(sideOf(in, 0), rc), b = operandOf(sideOf(in, 1), rc);
  const AColor sa = a.scaledRGB(), sb = b.scaledRGB();
  // Unlike the single scaled colour, the product multiplies the alphas together with both
  // multipliers.
  return AColor(sa.color.r * sb.color.r, sa.color.g * sb.color.g, sa.color.b * sb.color.b,
                resultAlpha(in, rc, a.scaledAlpha() * b.scaledAlpha()));
}
void ColorProdTex::getTexColorBounds(AColor &min, AColor &max) {
  productBounds(boundsOf(sideOf(in, 0)), boundsOf(sideOf(in, 1)), min, max);
  resultAlphaBounds(in, min, max);
}
Vector ColorProdTex::getTexColorBumpGradient(const LumoContext &rc) {
  const Side sa = sideOf(in, 0), sb = sideOf(in, 1);
  const Operand a = operandOf(sa, rc), b = operandOf(sb, rc);
  // The product rule on the scaled intensities: each side's gradient is weighted by the other
  // side's intensity.
  return sideGradient(sa, a, rc) * b.scaledIntensity() + sideGradient(sb, b, rc) * a.scaledIntensity();
}

AColor ColorAddTex::getTexColor(const LumoContext &rc) {
  const AColor a = operandOf(sideOf(in, 0), rc).scaledRGB(), b = operandOf(sideOf(in, 1), rc).scaledRGB();
  // The alphas are not added; the first colour's is kept unless result_alpha replaces it.
  return AColor(a.color.r + b.color.r, a.color.g + b.color.g, a.color.b + b.color.b, resultAlpha(in, rc, a.alpha));
}
void ColorAddTex::getTexColorBounds(AColor &min, AColor &max) {
  AColor blo, bhi;
  // Writes the first side's bounds straight into the result, its alpha included. The loop below
  // adds only r, g and b, so that alpha remains.
  boundsOf(sideOf(in, 0)).scaledRGB(min, max);
  boundsOf(sideOf(in, 1)).scaledRGB(blo, bhi);
  for (int i = 0; i < 3; i++) {
    min.color[i] += blo.color[i];
    max.color[i] += bhi.color[i];
  }
  resultAlphaBounds(in, min, max);
}
Vector ColorAddTex::getTexColorBumpGradient(const LumoContext &rc) {
  return sideGradient(sideOf(in, 0), rc) + sideGradient(sideOf(in, 1), rc);
}

AColor ColorSubTex::getTexColor(const LumoContext &rc) {
  const AColor a = operandOf(sideOf(in, 0), rc).scaledRGB(), b = operandOf(sideOf(in, 1), rc).scaledRGB();
  return AColor(a.color.r - b.color.r, a.color.g - b.color.g, a.color.b - b.color.b, resultAlpha(in, rc, a.alpha));
}
void ColorSubTex::getTexColorBounds(AColor &min, AColor &max) {
  AColor blo, bhi;
  boundsOf(sideOf(in, 0)).scaledRGB(min, max);
  boundsOf(sideOf(in, 1)).scaledRGB(blo, bhi);
  for (int i = 0; i < 3; i++) {
    // The ends cross over: the smallest difference takes the largest b. For a in [0.2, 0.8] and b
    // in [0.1, 0.5] the result is [-0.3, 0.7].
    min.color[i] -= bhi.color[i];
    max.color[i] -= blo.color[i];
  }
  resultAlphaBounds(in, min, max);
}
Vector ColorSubTex::getTexColorBumpGradient(const LumoContext &rc) {
  return sideGradient(sideOf(in, 0), rc) - sideGradient(sideOf(in, 1), rc);
}

AColor ColorDiffTex::getTexColor(const LumoContext &rc) {
  // Built on the signed difference, so result_alpha is already in d.alpha and is made absolute
  // along with the colour.
  const AColor d = ColorSubTex::getTexColor(rc);
  return AColor(std::fabs(d.color.r), std::fabs(d.color.g), std::fabs(d.color.b), std::fabs(d.alpha));
}
// The alpha folds as the colour does: its value is taken absolute too.
void ColorDiffTex::getTexColorBounds(AColor &min, AColor &max) {
  ColorSubTex::getTexColorBounds(min, max);
  for (int i = 0; i < 4; i++) {
    float &lo = channelOf(min, i), &hi = channelOf(max, i);
    // Folds a range that reaches below zero: [-0.7, 0.3] becomes [0, 0.7]. A range entirely below
    // zero, such as [-0.7, -0.3], also gets 0 as its lower end, which is wider than needed but
    // still holds every value.
    if (lo < 0.0f) {
      hi = std::max(-lo, hi);
      lo = 0.0f;
    }
  }
}
Vector ColorDiffTex::getTexColorBumpGradient(const LumoContext &rc) {
  const Side sa = sideOf(in, 0), sb = sideOf(in, 1);
  const Operand a = operandOf(sa, rc), b = operandOf(sb, rc);
  const Vector ga = sideGradient(sa, a, rc), gb = sideGradient(sb, b, rc);
  // The gradient of |a - b| is that of a - b with the sign of the difference, judged here on the
  // scaled intensities. At equality the second form is used.
  return a.scaledIntensity() > b.scaledIntensity() ? ga - gb : gb - ga;
}

AColor ColorDivTex::getTexColor(const LumoContext &rc) {
  const Operand a = operandOf(sideOf(in, 0), rc), b = operandOf(sideOf(in, 1), rc);
  const AColor sa = a.scaledRGB(), sb = b.scaledRGB();
  return AColor(sa.color.r / sb.color.r, sa.color.g / sb.color.g, sa.color.b / sb.color.b,
                resultAlpha(in, rc, a.scaledAlpha() * b.scaledAlpha()));
}
// The alpha is a product, so its bounds are the product's.
void ColorDivTex::getTexColorBounds(AColor &min, AColor &max) {
  const OperandBounds a = boundsOf(sideOf(in, 0)), b = boundsOf(sideOf(in, 1));
  // Fills all four channels, but only the alpha is kept; the loop below overwrites r, g and b with
  // the quotient's bounds.
  productBounds(a, b, min, max);
  float mlo, mhi;
  // The quotient is bounded as (ca / cb) * (ma / mb). If the range of either divisor contains
  // zero, quotientInterval answers with plus and minus operatorUnbounded for that factor.
  quotientInterval(a.mlo, a.mhi, b.mlo, b.mhi, mlo, mhi);
  for (int i = 0; i < 3; i++) {
    float clo, chi;
    quotientInterval(a.lo.color[i], a.hi.color[i], b.lo.color[i], b.hi.color[i], clo, chi);
    productInterval(clo, chi, mlo, mhi, min.color[i], max.color[i]);
  }
  resultAlphaBounds(in, min, max);
}
Vector ColorDivTex::getTexColorBumpGradient(const LumoContext &rc) {
  const Side sa = sideOf(in, 0), sb = sideOf(in, 1);
  const Operand a = operandOf(sa, rc), b = operandOf(sb, rc);
  const float p = a.scaledIntensity(), q = b.scaledIntensity();
  // The quotient rule below divides by q * q, so a divisor of zero intensity gives no bump
  // instead.
  if (q == 0.0f) return zeroVector();
  return (sideGradient(sa, a, rc) * q - sideGradient(sb, b, rc) * p) / (q * q);
}

AColor ColorMinTex::getTexColor(const LumoContext &rc) {
  const Operand a = operandOf(sideOf(in, 0), rc), b = operandOf(sideOf(in, 1), rc);
  const AColor sa = a.scaledRGB(), sb = b.scaledRGB();
  // Chosen channel by channel, so the result can mix both colours: (0.2, 0.8, 0.5) and (0.6, 0.1,
  // 0.5) give (0.2, 0.1, 0.5). The alpha is the smaller of the two scaled alphas.
  return AColor(std::min(sa.color.r, sb.color.r), std::min(sa.color.g, sb.color.g), std::min(sa.color.b, sb.color.b),
                resultAlpha(in, rc, std::min(a.scaledAlpha(), b.scaledAlpha())));
}
void ColorMinTex::getTexColorBounds(AColor &min, AColor &max) {
  pickedBounds(in, [](float x, float y) { return std::min(x, y); }, min, max);
}
Vector ColorMinTex::getTexColorBumpGradient(const LumoContext &rc) {
  const Side sa = sideOf(in, 0), sb = sideOf(in, 1);
  const Operand a = operandOf(sa, rc), b = operandOf(sb, rc);
  return intensityOf(a.c) < intensityOf(b.c) ? sideGradient(sa, a, rc) : sideGradient(sb, b, rc);
}

AColor ColorMaxTex::getTexColor(const LumoContext &rc) {
  const Operand a = operandOf(sideOf(in, 0), rc), b = operandOf(sideOf(in, 1), rc);
  const AColor sa = a.scaledRGB(), sb = b.scaledRGB();
  // As in the minimum, each channel is chosen on its own and the alphas are compared after
  // scaling.
  return AColor(std::max(sa.color.r, sb.color.r), std::max(sa.color.g, sb.color.g), std::max(sa.color.b, sb.color.b),
                resultAlpha(in, rc, std::max(a.scaledAlpha(), b.scaledAlpha())));
}
void ColorMaxTex::getTexColorBounds(AColor &min, AColor &max) {
  pickedBounds(in, [](float x, float y) { return std::max(x, y); }, min, max);
}
Vector ColorMaxTex::getTexColorBumpGradient(const LumoContext &rc) {
  const Side sa = sideOf(in, 0), sb = sideOf(in, 1);
  const Operand a = operandOf(sa, rc), b = operandOf(sb, rc);
  return intensityOf(a.c) > intensityOf(b.c) ? sideGradient(sa, a, rc) : sideGradient(sb, b, rc);
}

AColor ColorPowTex::getTexColor(const LumoContext &rc) {
  const AColor a = operandOf(sideOf(in, 0), rc).scaledRGB();
  // Here mult_b is the exponent and not a scale, and color_b is not read. A scaled channel of 0.5
  // with mult_b 2 gives 0.25; an unset mult_b leaves the colour as it is.
  const float e = valueOf(in->multB, rc, 1.0f);
  return AColor(std::pow(a.color.r, e), std::pow(a.color.g, e), std::pow(a.color.b, e), resultAlpha(in, rc, a.alpha));
}
void ColorPowTex::getTexColorBounds(AColor &min, AColor &max) {
  boundsOf(sideOf(in, 0)).scaledRGB(min, max);
  float elo, ehi;
  LumoTextures::boundsOf(in->multB, 1.0f, elo, ehi);
  // The same variables serve as input and output. That works because powerInterval takes its
  // ranges by value and writes the results last. A lower bound below zero makes the channel
  // unbounded.
  for (int i = 0; i < 3; i++) powerInterval(min.color[i], max.color[i], elo, ehi, min.color[i], max.color[i]);
  resultAlphaBounds(in, min, max);
}

// The alpha is multiplied here as well, unlike in result_a, where it stays the colour's own.
float ChannelTex::getTexFloat(const LumoContext &rc) {
  const Operand a = operandOf(sideOf(in, 0), rc);
  return channelOf(a.c, channel) * a.m;
}
void ChannelTex::getTexFloatBounds(float &min, float &max) { boundsOf(sideOf(in, 0)).scaled(channel, min, max); }
Vector ChannelTex::getTexFloatBumpGradient(const LumoContext &rc) {
  // The red, green and blue outputs share the gradient of the whole scaled colour, which is based
  // on intensity and not on the single channel. The alpha gives no bump.
  return channel < 3 ? sideGradient(sideOf(in, 0), rc) : zeroVector();
}

float ITex::getTexFloat(const LumoContext &rc) { return operandOf(sideOf(in, 0), rc).scaledIntensity(); }
void ITex::getTexFloatBounds(float &min, float &max) {
  const OperandBounds a = boundsOf(sideOf(in, 0));
  // Intensity grows with each channel, so the intensities of the two corner colours bound it
  // before the multiplier range is applied.
  productInterval(intensityOf(a.lo), intensityOf(a.hi), a.mlo, a.mhi, min, max);
}
Vector ITex::getTexFloatBumpGradient(const LumoContext &rc) { return sideGradient(sideOf(in, 0), rc); }

// Points every output at the one shared inputs member. The outputs dereference in without a check,
// so an output added to the class has to be added to one of these two lists as well.
TexAColorOp::TexAColorOp(LUtils::LumoPluginDesc *desc) : LumoTexture(desc) {
  for (AColorOpColor *o : std::initializer_list<AColorOpColor *>{&product, &sum, &difference, &absoluteDifference,
                                                                 &resultA, &resultB, &power, &division, &minimum,
                                                                 &maximum})
    o->in = &inputs;
  for (AColorOpFloat *o : std::initializer_list<AColorOpFloat *>{&red, &green, &blue, &alpha, &intensity})
    o->in = &inputs;
}

// Maps the mode parameter to an output object owned by this plug-in. Mode 0 and any number outside
// 1 to 9 give result_a.
TextureInterface *TexAColorOp::selected() {
  switch (mode) {
  case 1: return &resultB;
  case 2: return &product;
  case 3: return &sum;
  case 4: return &difference;
  case 5: return &power;
  case 6: return &division;
  case 7: return &minimum;
  case 8: return &maximum;
  case 9: return &absoluteDifference;
  default: return &resultA;
  }
}

void TexAColorOp::params(LumoSDK::Params<TexAColorOp> p) {
  using T = TexAColorOp;
  using I = AColorOpInputs;
  // The inputs are registered on the nested struct, the very object the outputs point at, so they
  // all see the same links.
  LumoSDK::Params<I> in = p.in(&T::inputs);
  in.add("color_a", &I::colorA, "The first color");
  in.add("color_b", &I::colorB, "The second color");
  in.add("mult_a", &I::multA, "Multiplier for the first color");
  in.add("mult_b", &I::multB, "Multiplier for the second color");
  in.add("result_alpha", &I::resultAlpha,
         "The alpha for the result; if not specified, the resulting alpha taken from the first color)");
  // The numbers in this text have to agree with the cases in selected().
  p.add("mode", &T::mode, 0,
        "Which output should be considered as the output of the main texture (0 - result_a, 1 - result_b, 2 - "
        "product, 3 - sum, 4 - difference, 5 - power, 6 - division, 7 - Minimum, 8 - Maximum, 9 - absolute "
        "difference)");
  // The absolute difference has no row among these outputs; selected() returns it for mode 9.
  p.output("product", &T::product, "(color_a*mult_a)*(color_b*mult_b)");
  p.output("division", &T::division, "(color_a*mult_a)/(color_b*mult_b)");
  p.output("minimum", &T::minimum, "Min(color_a*mult_a , color_b*mult_b)");
  p.output("maximum", &T::maximum, "Max(color_a*mult_a , color_b*mult_b)");
  p.output("sum", &T::sum, "(color_a*mult_a)+(color_b*mult_b)");
  p.output("difference", &T::difference, "(color_a*mult_a)-(color_b*mult_b)");
  p.output("result_a", &T::resultA, "color_a*mult_a");
  p.output("result_b", &T::resultB, "color_b*mult_b");
  p.output("red", &T::red, "(color_a*mult_a).r");
  p.output("green", &T::green, "(color_a*mult_a).g");
  p.output("blue", &T::blue, "(color_a*mult_a).b");
  p.output("alpha", &T::alpha, "(color_a*mult_a).a");
  p.output("intensity", &T::intensity, "mult_a*(color_a.r+color_a.g+color_a.b)/3.0");
  p.output("power", &T::power, "(color_a*mult_a)^mult_b");
}

} // namespace LumoTextures
